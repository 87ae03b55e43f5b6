// A stand-in for the program in the tests of the out-of-process text route:
// "ifilter_host -ifilter <file> <output>" runs the same filter entry that
// the program runs for its "-ifilter" option.
#include <string>
#include <vector>

#include "index/text/filter_process.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) != "-ifilter") return 2;
  return runFilterChild(std::vector<std::string>(argv + 2, argv + argc));
}
