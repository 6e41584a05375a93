#pragma once
// Start-up's script step: fills the command list from the archive's "demo_script.bin".
class CommandList;

// Takes "demo_script.bin" out of the DataArchive (the fetch moves its bytes out), appends the
// command of every record that yields one and puts the list's cursor on its first command.
// Without the file the list stays empty and no message is given: the show then ends at once.
// Load failures of the command kinds and effects ("Unsupported effect ...") pass through.
void loadScript(CommandList& commands);
