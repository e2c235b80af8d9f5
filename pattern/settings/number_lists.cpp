#include "pattern/settings/number_lists.h"

#include <cassert>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>

namespace glass {

namespace {

struct Lists {
    std::mutex held;
    std::deque<NumberList> all; // a deque: a list's place never moves once it is in
    // Each list's index, found in log time: a set of many conditions meets many lists.
    std::map<std::pair<std::int32_t, std::vector<double>>, std::size_t> index;
};

Lists &lists()
{
    static Lists kept;
    return kept;
}

} // namespace

double numberListId(const NumberList &list)
{
    Lists &kept = lists();
    const std::lock_guard lock(kept.held);
    const auto [at, added] = kept.index.try_emplace({list.word, list.values}, kept.all.size());
    if (added)
        kept.all.push_back(list);
    return double(at->second);
}

const NumberList &numberListOf(double id)
{
    Lists &kept = lists();
    const std::lock_guard lock(kept.held);
    assert(id >= 0 && std::size_t(id) < kept.all.size());
    return kept.all[std::size_t(id)];
}

} // namespace glass
