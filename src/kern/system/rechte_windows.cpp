// Rights on Windows: a file put in place inherits the folder's access control
// list as the file it replaces did, so there is nothing to carry over.
#include "kern/system/rechte.hpp"

namespace kelvora::kern {

Status uebertrageRechte(const std::string&, const std::string&) { return ok(); }

}  // namespace kelvora::kern
