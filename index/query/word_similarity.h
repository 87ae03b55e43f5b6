// wordSimilarity: how near an index word is to a word typed into a fuzzy
// search. Both words are in their folded form. The measure is the longest
// common subsequence of the two whose matched letters stand at most two
// places apart in their words; the score is 100 when every typed letter is
// matched, 80 when few enough are missing for the typed word's length, else
// 0. A score of kFuzzyMatchScore or more is a match.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kFuzzyMatchScore = 50;

// The score (0, 80 or 100). With `mask`, it becomes as long as `word`: each
// letter of `word` that matched the typed word in place, every other byte 0.
int wordSimilarity(std::string_view typed, std::string_view word, std::string* mask = nullptr);

// The typed letters a match may miss: a quarter of the typed word's length,
// rounded down; words under five letters must match in full.
int allowedMissingLetters(size_t typedLength);
