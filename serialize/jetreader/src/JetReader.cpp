// jetreader SOURCE WORK TEMPLATE: the reading of a conversion, in a process of its own.
#include "jetimport/JetConversion.h"

int main(int argc, char** argv) { return serialize::jetReaderMain(argc, argv); }
