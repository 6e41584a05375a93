#pragma once
// The program-wide registry of effect kinds: factories by exact, case-sensitive type name,
// filled by the kinds' static registrations, and the set of every effect created through it
// and not yet destroyed, so that a device reset can make all of them drop their device state.
// Created on first use and never destroyed, so effects may leave it during any exit order.
#include "timeline/command_argument.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Effect;

class EffectFactory {
public:
    virtual ~EffectFactory() = default;
    // A new effect from the Animate command's parameters (its arguments from the sixth on),
    // or none. May raise a load failure with a message text.
    virtual std::unique_ptr<Effect> create(const CommandArguments& parameters) const = 0;
};

class EffectRegistry {
public:
    static EffectRegistry& instance();

    // A second registration under the same name replaces the first. The factory must outlive
    // the registry (kinds register static objects).
    void registerFactory(std::string_view typeName, const EffectFactory& factory);

    // Builds an effect of the named kind with its window and target and adds it to the live
    // set; none when the name is unknown or the factory declines. Load failures pass through.
    std::unique_ptr<Effect> create(std::string_view typeName, std::int32_t start, std::int32_t end,
                                   std::int32_t target, const CommandArguments& parameters);
    // Takes an effect out of the live set; its owner calls this just before destroying it.
    void remove(const Effect& effect);
    // Calls release on every live effect, before the device is reset.
    void releaseAll();

    bool isLive(const Effect& effect) const { return live_.find(&effect) != live_.end(); }
    // The registered type names, in byte order.
    std::vector<std::string> typeNames() const;

private:
    std::map<std::string, const EffectFactory*, std::less<>> factories_;
    std::set<Effect*, std::less<>> live_;
};

// An effect kind's static registration, placed beside its factory:
//     const EffectKindRegistration registration{"Fade", factory};
struct EffectKindRegistration {
    EffectKindRegistration(std::string_view typeName, const EffectFactory& factory);
};
