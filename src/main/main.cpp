/*
 * Hands the program's UTF-8 arguments to starte and returns its exit code.
 */
#include <string>
#include <vector>

#include "main/plattform.hpp"
#include "main/start.hpp"

int main(int argc, char** argv) { return kelvora::starte(kelvora::argumente(argc, argv)); }
