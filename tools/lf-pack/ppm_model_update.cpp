// The model's updates after each symbol: counts halved when they grow large, new contexts for
// the symbol's successors and new states in the contexts that escaped past it. Each mirrors the
// unpacker's update, memory use included.
#include "ppm_model.h"

// Halves the counts of the current context (the found state first, the others kept in
// falling order) and drops the states that fall to zero.
void PpmModel::rescale()
{
    const std::uint32_t context = minContext_;
    const std::uint32_t states = arrayOf(context);
    const unsigned oldStates = statesOf(context);
    for (std::uint32_t p = foundState_; p != states; p -= stateSize)
        swapStates(p, p - stateSize);
    countOf(states) = static_cast<std::uint8_t>(countOf(states) + 4);
    setSum(context, sumOf(context) + 4);
    int escape = static_cast<int>(sumOf(context)) - countOf(states);
    const unsigned adder = orderFall_ != 0;
    countOf(states) = static_cast<std::uint8_t>((countOf(states) + adder) >> 1);
    unsigned sum = countOf(states);
    std::uint32_t p = states;
    for (unsigned left = oldStates - 1; left > 0; --left) {
        p += stateSize;
        escape -= countOf(p);
        countOf(p) = static_cast<std::uint8_t>((countOf(p) + adder) >> 1);
        sum += countOf(p);
        if (countOf(p) > countOf(p - stateSize)) {
            std::uint8_t moved[stateSize];
            std::memcpy(moved, heap_ + p, stateSize);
            std::uint32_t at = p;
            do {
                copyState(at, at - stateSize);
                at -= stateSize;
            } while (at != states && moved[1] > countOf(at - stateSize));
            std::memcpy(heap_ + at, moved, stateSize);
        }
    }
    unsigned newStates = oldStates;
    if (countOf(p) == 0) {
        unsigned zeros = 0;
        do {
            ++zeros;
            p -= stateSize;
        } while (countOf(p) == 0);
        escape += static_cast<int>(zeros);
        newStates -= zeros;
        setStates(context, newStates);
        if (newStates == 1) {
            std::uint8_t only[stateSize];
            std::memcpy(only, heap_ + states, stateSize);
            do {
                only[1] = static_cast<std::uint8_t>(only[1] - (only[1] >> 1));
                escape >>= 1;
            } while (escape > 1);
            memory_.freeUnits(states, (oldStates + 1) >> 1);
            foundState_ = oneState(context);
            std::memcpy(heap_ + foundState_, only, stateSize);
            return;
        }
    }
    escape -= escape >> 1;
    setSum(context, sum + static_cast<unsigned>(escape));
    const unsigned oldUnits = (oldStates + 1) >> 1;
    const unsigned newUnits = (newStates + 1) >> 1;
    if (oldUnits != newUnits)
        setArray(context, memory_.shrinkUnits(states, oldUnits, newUnits));
    foundState_ = arrayOf(context);
}

std::uint32_t PpmModel::createChild(std::uint32_t parent, std::uint32_t state,
                                    const std::uint8_t (&first)[6])
{
    const std::uint32_t context = memory_.allocContext();
    if (context != 0) {
        setStates(context, 1);
        std::memcpy(heap_ + oneState(context), first, stateSize);
        setSuffix(context, parent);
        setSuccessor(state, context);
    }
    return context;
}

// Gives the found symbol's state a context of its own below every suffix context that still
// points into the text, up to the first that has one; `suffixState` is the symbol's state in
// the suffix of the current context when already known. Returns 0 when memory is full.
std::uint32_t PpmModel::createSuccessors(bool skip, std::uint32_t suffixState)
{
    std::uint32_t context = minContext_;
    const std::uint32_t upBranch = successorOf(foundState_);
    const std::uint8_t symbol = symbolOf(foundState_);
    std::uint32_t chain[maxOrder];
    unsigned n = 0;
    bool walk = true;
    if (!skip) {
        chain[n++] = foundState_;
        walk = suffixOf(context) != 0;
    }
    for (bool known = suffixState != 0; walk;) {
        std::uint32_t p;
        context = suffixOf(context);
        if (known) {
            p = suffixState;
            known = false;
        } else if (statesOf(context) != 1) {
            for (p = arrayOf(context); symbolOf(p) != symbol;)
                p += stateSize;
        } else {
            p = oneState(context);
        }
        if (successorOf(p) != upBranch) {
            context = successorOf(p);
            break;
        }
        chain[n++] = p;
        walk = suffixOf(context) != 0;
    }
    if (n == 0)
        return context;
    std::uint8_t up[stateSize];
    up[0] = heap_[upBranch];
    const std::uint32_t upSuccessor = upBranch + 1;
    std::memcpy(up + 2, &upSuccessor, 4);
    if (statesOf(context) != 1) {
        if (context <= memory_.text())
            return 0;
        std::uint32_t p = arrayOf(context);
        while (symbolOf(p) != up[0])
            p += stateSize;
        const unsigned cf = countOf(p) - 1u;
        const unsigned s0 = sumOf(context) - statesOf(context) - cf;
        up[1] = static_cast<std::uint8_t>(1 + (2 * cf <= s0 ? (5 * cf > s0) : (2 * cf + 3 * s0 - 1) / (2 * s0)));
    } else {
        up[1] = countOf(oneState(context));
    }
    do {
        context = createChild(context, chain[--n], up);
        if (context == 0)
            return 0;
    } while (n > 0);
    return context;
}

// The found symbol gains a little in the suffix of the current context too; returns its state
// there (0 at order 0).
std::uint32_t PpmModel::strengthenInSuffix(std::uint8_t symbol)
{
    const std::uint32_t suffix = suffixOf(minContext_);
    if (suffix == 0)
        return 0;
    if (statesOf(suffix) == 1) {
        const std::uint32_t p = oneState(suffix);
        countOf(p) = static_cast<std::uint8_t>(countOf(p) + (countOf(p) < 32));
        return p;
    }
    std::uint32_t p = arrayOf(suffix);
    if (symbolOf(p) != symbol) {
        do
            p += stateSize;
        while (symbolOf(p) != symbol);
        if (countOf(p) >= countOf(p - stateSize)) {
            swapStates(p, p - stateSize);
            p -= stateSize;
        }
    }
    if (countOf(p) < maxFrequency - 9) {
        countOf(p) = static_cast<std::uint8_t>(countOf(p) + 2);
        setSum(suffix, sumOf(suffix) + 2);
    }
    return p;
}

// Memory full: the model starts again, and the masks are cleared on the way out of encode().
void PpmModel::updateModel()
{
    if (!grow()) {
        restart();
        escapeCount_ = 0;
    }
}

// Updates counts and contexts after a symbol and moves to the context that follows it; false
// when memory runs out on the way.
bool PpmModel::grow()
{
    std::uint8_t found[stateSize];
    std::memcpy(found, heap_ + foundState_, stateSize);
    const std::uint8_t symbol = found[0];
    std::uint32_t foundSuccessor;
    std::memcpy(&foundSuccessor, found + 2, 4);

    const std::uint32_t p = found[1] < maxFrequency / 4 ? strengthenInSuffix(symbol) : 0;
    if (orderFall_ == 0) {
        minContext_ = maxContext_ = createSuccessors(true, p);
        setSuccessor(foundState_, minContext_);
        return minContext_ != 0;
    }
    heap_[memory_.text()] = symbol;
    memory_.setText(memory_.text() + 1);
    std::uint32_t successor = memory_.text();
    if (memory_.text() >= memory_.textLimit())
        return false;
    if (foundSuccessor != 0) {
        if (foundSuccessor <= memory_.text()) {
            foundSuccessor = createSuccessors(false, p);
            if (foundSuccessor == 0)
                return false;
        }
        if (--orderFall_ == 0) {
            successor = foundSuccessor;
            memory_.setText(memory_.text() - (maxContext_ != minContext_));
        }
    } else {
        setSuccessor(foundState_, successor);
        foundSuccessor = minContext_;
    }
    if (!addSymbolToContexts(found, successor))
        return false;
    maxContext_ = minContext_ = foundSuccessor;
    return true;
}

// Adds the found symbol, with a count guessed from its count where it was found, to every
// context from the longest down to (not including) the one it was found in. False when
// memory is full.
bool PpmModel::addSymbolToContexts(const std::uint8_t (&found)[6], std::uint32_t successor)
{
    const unsigned count = found[1];
    const unsigned ns = statesOf(minContext_);
    const unsigned s0 = sumOf(minContext_) - ns - (count - 1);
    for (std::uint32_t pc = maxContext_; pc != minContext_; pc = suffixOf(pc)) {
        unsigned ns1 = statesOf(pc);
        if (ns1 != 1) {
            if ((ns1 & 1) == 0) {
                const std::uint32_t grown = memory_.expandUnits(arrayOf(pc), ns1 >> 1);
                setArray(pc, grown);
                if (grown == 0)
                    return false;
            }
            setSum(pc, sumOf(pc) + (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (sumOf(pc) <= 8 * ns1)));
        } else {
            const std::uint32_t p = memory_.allocUnits(1);
            if (p == 0)
                return false;
            copyState(p, oneState(pc));
            setArray(pc, p);
            if (countOf(p) < maxFrequency / 4 - 1)
                countOf(p) = static_cast<std::uint8_t>(countOf(p) * 2);
            else
                countOf(p) = maxFrequency - 4;
            setSum(pc, countOf(p) + static_cast<unsigned>(initEscape_) + (ns > 3));
        }
        unsigned cf = 2 * count * (sumOf(pc) + 6);
        const unsigned sf = s0 + sumOf(pc);
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            setSum(pc, sumOf(pc) + 3);
        } else {
            cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
            setSum(pc, sumOf(pc) + cf);
        }
        const std::uint32_t p = arrayOf(pc) + stateSize * ns1;
        setSuccessor(p, successor);
        symbolOf(p) = found[0];
        countOf(p) = static_cast<std::uint8_t>(cf);
        setStates(pc, ++ns1);
    }
    return true;
}
