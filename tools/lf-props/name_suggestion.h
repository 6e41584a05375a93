#pragma once
// "Did you mean": the known name an author most likely meant when a name is not known, for
// the messages of every authoring tool.
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The candidate closest to `name` when it is close enough to be a slip of it: a few edits
// (insert, delete, replace, swap of neighbours; letter case ignored), more allowed in a
// longer name, and fewer than half the candidate's letters. A candidate equal to `name` is
// never suggested.
std::optional<std::string> closestName(std::string_view name, std::span<const std::string> candidates);

// The candidate an author most likely meant, however far `name` is from every one: the
// closest name when there is a close one, else a candidate that `name` begins or that begins
// with `name` (a name cut short or run on), else the one fewest edits away (the first of
// equals). None only without candidates other than `name`.
std::optional<std::string> nearestName(std::string_view name, std::span<const std::string> candidates);
