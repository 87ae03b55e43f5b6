/*
 * Gives the roots of the mounted volumes of a type mask as a list, as a count, by position (as a
 * string or copied into a caller's buffer) or paired with volume descriptions for a combo.
 * Separately, it increments the digits of a sequence-number text in place and stores the result in
 * the NextSeqNum setting. Each function builds its root list anew through listDriveRoots.
 */
#include "search/drive_list.h"

#include <algorithm>

#include "core/brisvane_app.h"
#include "core/volume_id.h"
#include "platform/volumes.h"

std::vector<std::string> listDriveRoots(int typeMask) {
  std::vector<std::string> roots;
  for (const platform::VolumeInfo& volume : mountedVolumesOf(typeMask)) roots.push_back(driveRootOf(volume.mountPoint));
  return roots;
}

int countDrives(int typeMask) { return static_cast<int>(listDriveRoots(typeMask).size()); }

std::string getDriveRoot(int typeMask, int n) {
  const std::vector<std::string> roots = listDriveRoots(typeMask);
  // n counts from 1, so 0, a negative n or one past the count gives an empty string.
  if (n < 1 || static_cast<size_t>(n) > roots.size()) return {};
  return roots[static_cast<size_t>(n) - 1];
}

void getDriveRoot(int typeMask, char* buffer, int size, int n) {
  if (!buffer || size <= 0) return;
  // Clearing every byte first leaves an empty string when no root is copied and terminates a root
  // that is copied.
  std::fill(buffer, buffer + size, '\0');
  const std::string root = getDriveRoot(typeMask, n);
  // The strict less-than keeps one byte for the terminator, so "/mnt/cd" (7 characters) needs a
  // size of 8 or more.
  if (root.size() < static_cast<size_t>(size)) std::copy(root.begin(), root.end(), buffer);
}

std::vector<std::pair<std::string, std::string>> listDriveChoices(int typeMask, int* firstWithMedium) {
  std::vector<std::pair<std::string, std::string>> choices;
  if (firstWithMedium) *firstWithMedium = -1;
  for (const std::string& root : listDriveRoots(typeMask)) {
    VolumeDescriptionDetails details;
    std::string text = getVolumeDescription(root, &details);
    // The index is taken before the push, so it is the index this choice receives, and it is set
    // only for the first readable volume.
    if (firstWithMedium && *firstWithMedium < 0 && details.readable)
      *firstWithMedium = static_cast<int>(choices.size());
    choices.emplace_back(root, std::move(text));
  }
  return choices;
}

std::string nextSequenceNumber(const std::string& text) {
  const std::string s = text.empty() ? "0" : text;
  std::vector<size_t> positions;
  std::string digits;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      positions.push_back(i);
      digits += s[i];
    }
  }
  if (digits.empty()) return s + "0";
  // Decimal addition on the text itself: any number of digits, and the
  // carry out of the first digit makes the number one digit longer.
  bool carry = true;
  for (size_t i = digits.size(); i-- > 0 && carry;) {
    carry = digits[i] == '9';
    digits[i] = carry ? '0' : static_cast<char>(digits[i] + 1);
  }
  std::string result = s;
  for (size_t i = 0; i < positions.size(); ++i) result[positions[i]] = digits[i];
  // With "a9b9", the digits "99" become "00" and the carry remains, so a '1' goes before the first
  // digit position: "a10b0".
  if (carry) result.insert(positions.front(), 1, '1');
  return result;
}

void advanceNextSeqNum() { theApp.settings.setNextSeqNum(nextSequenceNumber(theApp.settings.getNextSeqNum())); }
