// WebView2.h includes the Windows SDK's EventToken.h, which MinGW-w64 does not
// ship; the one record it needs from it is this token.
#pragma once

#ifndef __eventtoken_h__
#define __eventtoken_h__

typedef struct EventRegistrationToken {
  __int64 value;
} EventRegistrationToken;

#endif
