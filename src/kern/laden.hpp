// Downloads from the publisher's server (https) or a local folder (file://).
#pragma once

#include "kern/quelle.hpp"
