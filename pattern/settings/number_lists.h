#pragma once

#include <cstdint>
#include <vector>

namespace glass {

// A setting that takes several numbers, with a word before them where its row names words
// ("lms:0.1,-0.1,0"); word is -1 where it has none.
struct NumberList {
    std::int32_t word = -1;
    std::vector<double> values;
    friend bool operator==(const NumberList &, const NumberList &) = default;
};

// Such a setting's value passes through the table as a double, as every other does: the index of
// its list among the lists met so far, equal lists the same index. The lists are kept for the
// process's life: as many as the distinct values a process reads.
double numberListId(const NumberList &list);
// The list of an index numberListId gave.
const NumberList &numberListOf(double id);

} // namespace glass
