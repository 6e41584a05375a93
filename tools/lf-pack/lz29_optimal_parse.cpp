// The cost-based parse: every position of a stretch is reached by the cheapest chain of
// literals, repeat-distance matches, last-length repeats and new matches under the current
// symbol costs, each position carrying the repeat state the unpacker would have there; the
// cheapest path to the end of the stretch is then emitted.
#include "lz29_state.h"

namespace {

constexpr std::uint32_t parseStretch = 4096;  // positions priced before a path is chosen
constexpr std::uint32_t unreached = 0xFFFFFFFFu;

// The unpacker's repeat state after `node`'s item, from the state before it.
void applyItem(ParseNode& node, const ParseNode& before)
{
    node.oldDistance = before.oldDistance;
    node.lastLength = before.lastLength;
    if (node.length == 0 || node.rep == repeatLastIndex)
        return;
    const int moved = node.rep >= 0 ? node.rep : 3;
    for (int k = moved; k > 0; --k)
        node.oldDistance[k] = node.oldDistance[k - 1];
    node.oldDistance[0] = node.distance;
    node.lastLength = node.length;
}

} // namespace

void Lz29Encoder::State::chainMatches(std::uint32_t p, std::uint32_t stop)
{
    candidates.clear();
    const unsigned limit = std::min<std::uint32_t>(maxMatch, stop - p);
    if (limit < 4)
        return;
    unsigned longest = 2;
    const std::uint32_t near = nearHead[hash3At(p)];
    if (near != noPosition && p - near < 0x2000) {
        const unsigned length = matchLength(near, p, limit);
        if (length >= 3) {
            candidates.push_back({length, p - near});
            longest = length;
        }
    }
    std::uint32_t candidate = head[hash4At(p)];
    for (unsigned depth = level.chainDepth; candidate != noPosition && depth > 0 && longest < limit;
         --depth) {
        const std::uint32_t d = p - candidate;
        if (d > maxDistance)
            break;
        if (history[candidate + longest] == history[p + longest]) {
            const unsigned length = matchLength(candidate, p, limit);
            if (length > longest) {
                longest = length;
                candidates.push_back({length, d});
                if (length >= level.niceLength)
                    break;
            }
        }
        const std::uint32_t next = prev[candidate & (windowSize - 1)];
        if (next == noPosition || next >= candidate)
            break;
        candidate = next;
    }
}

void Lz29Encoder::State::relax(std::uint32_t target, std::uint32_t price, const ParseNode& step)
{
    if (price >= nodes[target].price)
        return;
    nodes[target] = step;
    nodes[target].price = price;
}

unsigned Lz29Encoder::State::priceItemsFrom(std::uint32_t p, std::uint32_t i, std::uint32_t stop,
                                            std::uint32_t stretch, std::uint32_t& end)
{
    const ParseNode& node = nodes[i];
    const std::uint32_t at = p + i;
    // Beyond the stretch, items only fill in positions already reached.
    auto reach = [&](unsigned length, std::uint32_t distance, int rep, std::uint32_t price) {
        const std::uint32_t target = i + std::max(length, 1u);  // a literal covers one
        if (i >= stretch && target > end)
            return false;
        relax(target, node.price + price, ParseNode{0, i, length, distance, rep, {}, 0});
        end = std::max(end, target);
        return true;
    };
    reach(0, 0, -1, 16u * costs.main[history[at]]);
    insertUpTo(at);
    const unsigned limit = std::min<std::uint32_t>(maxMatch, stop - at);
    unsigned longest = 0;
    for (int r = 0; r < 4 && limit >= 2; ++r) {
        const std::uint32_t d = node.oldDistance[r];
        if (d == 0 || d > at || d > maxDistance)
            continue;
        const unsigned length = matchLength(at - d, at, limit);
        for (unsigned l = 2; l <= length; ++l)
            if (!reach(l, d, r, costs.cost16(l, d, r)))
                break;
        if (r == 0 && node.lastLength >= 2 && length >= node.lastLength)
            reach(node.lastLength, d, repeatLastIndex, costs.cost16(node.lastLength, d, repeatLastIndex));
        longest = std::max(longest, length);
    }
    chainMatches(at, stop);
    unsigned shortest = 3;
    for (const Candidate& c : candidates) {
        for (unsigned l = shortest; l <= c.length; ++l)
            if (codable(l, c.distance, -1) && !reach(l, c.distance, -1, costs.cost16(l, c.distance, -1)))
                break;
        shortest = c.length + 1;
        longest = std::max(longest, c.length);
    }
    return longest;
}

std::uint32_t Lz29Encoder::State::parseOptimal(std::uint32_t p, std::uint32_t stop)
{
    const std::uint32_t stretch = std::min(parseStretch, stop - p);
    nodes.assign(stretch + 2 * maxMatch + 1, ParseNode{unreached, 0, 0, 0, -1, {}, 0});
    nodes[0].price = 0;
    nodes[0].oldDistance = oldDistance;
    nodes[0].lastLength = lastLength;
    std::uint32_t end = 0;      // the furthest position reached
    std::uint32_t finish = 0;   // where the chosen path ends
    // Every position before the end of the stretch is reached (a literal leads on from each).
    for (std::uint32_t i = 0; i < std::max(stretch, end); ++i) {
        if (i > 0)
            applyItem(nodes[i], nodes[nodes[i].from]);
        const unsigned longest = priceItemsFrom(p, i, stop, stretch, end);
        // A long match is taken as it stands, as searching inside it would gain little.
        const ParseNode& taken = nodes[i + longest];
        if (longest >= level.niceLength && taken.price != unreached && taken.from == i) {
            finish = i + longest;
            break;
        }
    }
    if (finish == 0)
        finish = end;

    path.clear();
    for (std::uint32_t j = finish; j > 0; j = nodes[j].from)
        path.push_back(nodes[j]);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (it->length == 0)
            literal(history[p + it->from]);
        else
            match({it->length, it->distance, it->rep, 0});
    }
    return p + finish;
}
