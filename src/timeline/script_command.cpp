// Script (type code 9): this build carries no script interpreter, so the command exists for
// its log line only.
#include "timeline/command.h"
#include "timeline/command_type_table.h"

namespace {

class ScriptCommand final : public Command {
public:
    ScriptCommand(std::int32_t time, const std::string& script)
        : Command(time, commandLogPrefix(time) + "Script( " + script + " )\r\n")
    {
    }

    void fire() override
    {
    }
};

class ScriptFactory final : public CommandFactory {
public:
    std::unique_ptr<Command> create(std::int32_t time, const CommandArguments& arguments) const override
    {
        if (arguments.empty()) {
            return nullptr;
        }
        return std::make_unique<ScriptCommand>(time, arguments[0].text);
    }
};

const ScriptFactory factory;
const CommandKindRegistration registration{9, factory};

} // namespace
