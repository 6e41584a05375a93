// EnableClear (type code 4): switches the first-selection clear of one render target. The
// library re-arms each target's pending clear from this flag at the start of every rendered
// frame, so the change shows in the first frame drawn after the command fires.
#include "resources/render_target_library.h"
#include "services/singletons.h"
#include "timeline/command.h"
#include "timeline/command_type_table.h"

namespace {

class EnableClearCommand final : public Command {
public:
    EnableClearCommand(std::int32_t time, std::int32_t target, bool enable)
        : Command(time, commandLogPrefix(time) + "EnableClear( " + std::to_string(target) + ", "
                      + (enable ? "true" : "false") + " )\r\n")
        , target_(target)
        , enable_(enable)
    {
    }

    void fire() override
    {
        if (!renderTargetLibrary || target_ < 0
            || static_cast<std::size_t>(target_) >= renderTargetLibrary->count()) {
            return;
        }
        renderTargetLibrary->entry(static_cast<std::size_t>(target_)).clearEnabled = enable_;
    }

private:
    std::int32_t target_;
    bool enable_;
};

class EnableClearFactory final : public CommandFactory {
public:
    std::unique_ptr<Command> create(std::int32_t time, const CommandArguments& arguments) const override
    {
        if (arguments.size() < 2) {
            return nullptr;
        }
        return std::make_unique<EnableClearCommand>(time, arguments[0].intValue, arguments[1].intValue != 0);
    }
};

const EnableClearFactory factory;
const CommandKindRegistration registration{4, factory};

} // namespace
