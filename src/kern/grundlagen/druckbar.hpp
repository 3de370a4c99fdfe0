// Which code points a quoted text may show as they are.
#pragma once

namespace kelvora::kern {

// Go's unicode.IsPrint: letters, marks, numbers, punctuation, symbols and the
// ASCII space. Controls, format characters, other spaces, line and paragraph
// separators, private use, surrogates and unassigned code points are not.
bool druckbar(char32_t r);

}  // namespace kelvora::kern
