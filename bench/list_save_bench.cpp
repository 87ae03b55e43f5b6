// list_save_bench: the trees' list files at the sizes a user reaches by
// filing a large folder selection (see README.md).
//
//   list_save_bench DIR [--rounds N] [ITEMS...]
//       For each count (default 10000 and 40000): a fixed-selections tree
//       and a saved-searches tree of that many items, in folders of 100,
//       made into their documents (what every change of a tree does before
//       it writes), written to DIR as the program writes them, and read
//       back. Prints the median seconds of N rounds (default 5) of each
//       step.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/fixed_selection_file.h"
#include "core/xml_list_file.h"
#include "search/saved_search_file.h"
#include "wlib/markup.h"

namespace {

int rounds = 5;
constexpr int kPerFolder = 100;
constexpr long kVersion = 1034218;

double medianSeconds(const std::function<void()>& step) {
  std::vector<double> seconds;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    step();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

// The root folder holding folders of kPerFolder items each.
template <class Record>
std::vector<ListTreeNode<Record>> tree(int items, const std::function<ListTreeNode<Record>(int)>& item) {
  auto root = ListTreeNode<Record>::folder("Root");
  for (int i = 0; i < items; ++i) {
    if (i % kPerFolder == 0) root.children.push_back(ListTreeNode<Record>::folder("Folder " + std::to_string(i)));
    root.children.back().children.push_back(item(i));
  }
  return {root};
}

template <class Record, class Make, class Read>
void measure(const char* kind, int items, const std::string& path,
             const std::vector<ListTreeNode<Record>>& nodes, Make make, Read read) {
  MarkupDoc doc;
  const double build = medianSeconds([&] { doc = make(nodes, kVersion); });
  std::string error;
  const double write = medianSeconds([&] {
    if (!writeListFile(path, doc, &error)) std::fprintf(stderr, "list_save_bench: %s\n", error.c_str());
  });
  size_t readBack = 0;
  const double readTime = medianSeconds([&] {
    const ListFileRead file = readListFile(path);
    MarkupDoc parsed;
    if (file.state != ListFileRead::State::Read || !parseListFile(parsed, file.text, doc.GetTagName(), &error)) {
      std::fprintf(stderr, "list_save_bench: %s cannot be read back\n", path.c_str());
      return;
    }
    readBack = read(parsed).front().children.size();
  });
  std::printf("%s items=%d file_bytes=%ju build_s=%.4f write_s=%.4f read_s=%.4f folders_read=%zu\n", kind, items,
              static_cast<std::uintmax_t>(std::filesystem::file_size(path)), build, write, readTime, readBack);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: list_save_bench DIR [--rounds N] [ITEMS...]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::filesystem::create_directories(dir);
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      counts.push_back(std::max(1, std::atoi(argv[i])));
    }
  }
  if (counts.empty()) counts = {10000, 40000};

  for (int items : counts) {
    // External items are kept on reading without looking for their files.
    const auto fixed = tree<FixedSelectionItem>(items, [](int i) {
      const std::string name = "report " + std::to_string(i) + ".pdf";
      return FixedSelectionNode::leaf(name, FixedSelectionItem(name, "/media/user/STICK/projects/" + name, "",
                                                               "STICK", true));
    });
    measure("fixed", items, dir + "/FixedSel.xml", fixed, fixedSelectionDocument, readFixedSelections);

    const auto searches = tree<SearchCriteria>(items, [](int i) {
      const std::string name = "invoice " + std::to_string(i);
      return SavedSearchNode::leaf(name, SearchCriteria(name.c_str(), "invoice", "", std::to_string(i).c_str(), "",
                                                        "*.pdf", "1", "100", false, false, 0, 0, true, false,
                                                        "00"));
    });
    measure("searches", items, dir + "/ActiveFolders.xml", searches, savedSearchDocument, readSavedSearches);
  }
  return 0;
}
