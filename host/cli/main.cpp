// SPDX-License-Identifier: MIT
// riscos-sprite: converts RISC OS sprite files through the Mirvane add-on.
#include <csignal>
#include <cstdio>
#include <string>

#include "command_line.h"
#include "convert_command.h"
#include "file_commands.h"
#include "identify_command.h"
#include "mirvane_version.h"
#include "options.h"
#include "output_file.h"
#include "settings_command.h"
#include "thumbnail.h"

int main(int argc, char** argv)
{
    // A full disk or a closed pipe is an error to report, with the
    // unfinished output removed, not a reason to die.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    clean_up_outputs_on_signals();
    options opt;
    std::string why;
    switch (parse_options(argc, argv, &opt, &why)) {
    case parsed::help:
        std::fputs(usage_text().c_str(), stdout);
        std::fputs(file_commands_usage, stdout);
        return exit_ok;
    case parsed::version:
        std::printf("riscos-sprite %s\n", MIRVANE_VERSION);
        return exit_ok;
    case parsed::bad_usage:
        return usage_error(why);
    case parsed::file_command:
        return run_file_command(opt.command, opt.args, opt.max_memory);
    case parsed::run:
        break;
    }
    if (opt.command == "identify") return run_identify(opt);
    if (opt.command == "convert") return run_convert(opt);
    if (opt.command == "settings") return run_settings(opt);
    if (opt.command == "thumbnail") return run_thumbnail(opt);
    return usage_error("unknown command " + opt.command);
}
