// WebView2.h includes this header from the Windows SDK, which MinGW-w64 lacks;
// the token an event registration hands back is all it needs from it.
#pragma once

typedef struct EventRegistrationToken {
  __int64 value;
} EventRegistrationToken;
