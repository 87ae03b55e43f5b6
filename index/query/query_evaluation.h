// Query evaluation: one search, prepared by prepareQuery, against one open
// index, and the helpers of it that the tests use on their own.
#pragma once

#include <string>

#include "index/query/search_request.h"

class IndexDatabase;

// Evaluates the request against the index and hands each matching file to
// `resultCallback` until `*runningCount` reaches the MaxNumResultFiles
// setting (see query_evaluation.cpp). Returns the hits of this call. A
// cancel request of the index (IndexDatabase::setCancelled) stops it, also
// one made before it began: whoever lets others cancel a search clears the
// request before that (the search thread before it publishes the index).
int evaluateQuery(IndexDatabase& index, SearchRequest& request, void* userData, SearchCountFn countCallback,
                  SearchResultFn resultCallback, int* runningCount, const char* devicePrefix);

// The number of results after which a search stops: the MaxNumResultFiles
// setting, or its default of 500 when the setting holds no positive number.
int maxResultFiles();

// Puts a stored path where its medium is now mounted, `devicePrefix`.
// Local index: "3:/rest" (the program's device in U3 and portable mode)
// becomes the prefix + "/rest", a relative path is put under the prefix,
// absolute paths stay. External index: every path is relative to its
// medium and gets the prefix in front. Returns false when the path is left
// without a place on this machine (drive-less): no prefix was given for it.
bool applyDevicePrefix(std::string& path, const char* devicePrefix, bool externalIndex = false);

// Returns once the index's busy flag is clear (polled every second).
void waitIndexIdle(IndexDatabase& index);
