// Query preparation: the request's texts folded and turned into the word
// lists of the search, before evaluateQuery runs it against one index.
#pragma once

#include "index/query/search_request.h"

class IndexDatabase;

// Folds the request's texts and fills its word lists (the words of each
// criterion, with fuzzy alternatives from the index's word list when asked,
// and the words to highlight); writes the search trace when tracing is on.
// Opens the tables a search reads when they are not; the caller holds the
// index's read lock from here to the end of evaluateQuery.
void prepareQuery(IndexDatabase& index, SearchRequest& request);
