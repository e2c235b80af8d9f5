#include "pattern/settings/number_lists.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <mutex>

namespace glass {

namespace {

std::mutex listsHeld;
std::deque<NumberList> &lists() // a deque: a list's place never moves once it is in
{
    static std::deque<NumberList> all;
    return all;
}

} // namespace

double numberListId(const NumberList &list)
{
    const std::lock_guard lock(listsHeld);
    std::deque<NumberList> &all = lists();
    const auto found = std::find(all.begin(), all.end(), list);
    if (found != all.end())
        return double(found - all.begin());
    all.push_back(list);
    return double(all.size() - 1);
}

const NumberList &numberListOf(double id)
{
    const std::lock_guard lock(listsHeld);
    const std::deque<NumberList> &all = lists();
    assert(id >= 0 && std::size_t(id) < all.size());
    return all[std::size_t(id)];
}

} // namespace glass
