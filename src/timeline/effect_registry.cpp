/*
 * Keeps the factories by type name and a set of raw pointers to the effects that create handed
 * out. Owners must call remove before destroying an effect, because releaseAll calls release
 * through every pointer still in the set. The static registrations reach the registry through
 * instance, which builds it on its first call.
 */
#include "timeline/effect_registry.h"

#include "timeline/effect.h"

EffectRegistry& EffectRegistry::instance()
{
    // Never destroyed: commands that outlive other statics still remove their effects.
    static EffectRegistry* const registry = new EffectRegistry;
    return *registry;
}

void EffectRegistry::registerFactory(std::string_view typeName, const EffectFactory& factory)
{
    // Only the factory's address is stored, and insert_or_assign lets a later registration under
    // the same name replace the earlier one.
    factories_.insert_or_assign(std::string(typeName), &factory);
}

std::unique_ptr<Effect> EffectRegistry::create(std::string_view typeName, std::int32_t start,
                                               std::int32_t end, std::int32_t target,
                                               const CommandArguments& parameters)
{
    // The transparent comparator lets the string_view be looked up without building a std::string.
    const auto found = factories_.find(typeName);
    if (found == factories_.end()) {
        return nullptr;
    }
    std::unique_ptr<Effect> effect = found->second->create(parameters);
    if (!effect) {
        return nullptr;
    }
    effect->start = start;
    effect->end = end;
    effect->target = target;
    // Only the raw pointer is recorded, and ownership goes to the caller with the returned
    // unique_ptr.
    live_.insert(effect.get());
    return effect;
}

std::vector<std::string> EffectRegistry::typeNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, factory] : factories_) {
        names.push_back(name);
    }
    return names;
}

void EffectRegistry::remove(const Effect& effect)
{
    const auto found = live_.find(&effect);
    if (found != live_.end()) {
        live_.erase(found);
    }
}

void EffectRegistry::releaseAll()
{
    for (Effect* effect : live_) {
        effect->release();
    }
}

EffectKindRegistration::EffectKindRegistration(std::string_view typeName, const EffectFactory& factory)
{
    EffectRegistry::instance().registerFactory(typeName, factory);
}
