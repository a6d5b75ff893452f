// Part numbers from the fields a design keeps them in (--part-number-field),
// and the notice for a run in which no component had the property its
// article comes from.
#pragma once

#include <string>
#include <vector>

#include "zorvik/design/design.h"

namespace zorvik {

constexpr const char* kPartNumber = "Part Number";

// Gives every component that has no "Part Number" with a value the value of
// the first of `fields` that it has with one. A component whose own "Part
// Number" has a value keeps it; one with an empty one loses it for the
// field's.
void TakePartNumbers(const std::vector<std::string>& fields, Design& design);

// The property an article comes from, as the formatter asks for it: the
// index of `name` among "Part Number", "Article" (or "article") and
// "Varenummer", or -1.
int ArticleSourceIndex(const char* name);
constexpr int kArticleSourceCount = 3;

// The one line that says why no article was written: no component has a
// value for the article's property `source` (an ArticleSourceIndex), and
// which option would write one. `fields` are the --part-number-field names.
std::string NoArticleNotice(const std::string& designPath, const Design& design, int source,
                            const std::vector<std::string>& fields);

}  // namespace zorvik
