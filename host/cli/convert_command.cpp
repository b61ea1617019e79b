// SPDX-License-Identifier: MIT
#include "convert_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "command_line.h"
#include "jobs.h"
#include "listed_file.h"
#include "sprite_source.h"

namespace {

// Refuses a batch in which two inputs would write the same output, before
// anything is written: one would silently replace the other.
bool outputs_apart(const std::vector<std::pair<std::string, std::string>>& outputs_and_inputs)
{
    std::map<std::string, const std::string*> seen;
    for (const auto& [out, in] : outputs_and_inputs) {
        const auto [at, fresh] = seen.emplace(out, &in);
        if (fresh) continue;
        std::fprintf(stderr, "riscos-sprite: %s and %s would both be written to %s; nothing was converted\n",
                     at->second->c_str(), in.c_str(), out.c_str());
        return false;
    }
    return true;
}

int run_batch(const options& opt, const AddOn& translator)
{
    std::vector<job> jobs;
    std::vector<std::pair<std::string, std::string>> outputs;
    for (const std::string& in : opt.args) {
        const std::string out = opt.dir + "/" + output_name_for(in, opt.format);
        outputs.emplace_back(out, in);
        jobs.push_back([&translator, &opt, in, out] {
            return convert_file(translator, in, out, opt.format, opt.max_memory);
        });
    }
    if (!outputs_apart(outputs)) return exit_usage;
    return run_jobs(jobs, opt.jobs, exit_ok);
}

// Every sprite of every input, each as its own image, read from its file
// as it is converted.
int run_batch_all(const options& opt, const AddOn& translator)
{
    std::vector<job> jobs;
    std::vector<std::pair<std::string, std::string>> outputs;
    for (const std::string& in : opt.args) {
        auto file = std::make_shared<ListedFile>(in);
        std::string error;
        // A file that cannot be read, or whose list breaks off, is told
        // among the conversions and counted with their failures.
        if (!file->List(&error)) {
            jobs.push_back([failure = fail(outcome::unreadable, in, error)] { return failure; });
            continue;
        }
        if (!file->WalkError().empty())
            jobs.push_back([failure = fail(outcome::unreadable, in, file->WalkError())] { return failure; });
        for (const sprite_entry& sprite : file->Sprites()) {
            const std::string out =
                opt.dir + "/" + sprite_output_name(in, sprite, file->Sprites().size(), opt.format);
            const std::string label = file->Label(sprite);
            outputs.emplace_back(out, label);
            // The sprite's entry lives in the file's list, which the job keeps.
            jobs.push_back([&translator, &opt, file, &sprite, out, label] {
                std::string why;
                const std::shared_ptr<const SpriteSource> source = file->Acquire(&why);
                result r = fail(outcome::unreadable, label, why);
                if (source != nullptr) {
                    OneSpriteIO stream(*source, sprite);
                    r = convert_stream(translator, stream, label, out, opt.format, opt.max_memory);
                }
                file->Release();
                return r;
            });
        }
    }
    if (!outputs_apart(outputs)) return exit_usage;
    return run_jobs(jobs, opt.jobs, exit_ok);
}

} // namespace

int run_convert(const options& opt)
{
    if (opt.all && opt.dir.empty()) return usage_error("convert --all needs -d DIR");
    if (opt.dir.empty()) {
        if (opt.args.size() != 2) return usage_error("convert needs IN and OUT, or -d DIR and inputs");
        // Without -d, OUT's ending chooses the format: --format may only
        // agree with it.
        if (opt.have_format && opt.format != format_of_name(opt.args[1]))
            return usage_error(
                std::string("--format ") + (opt.format == out_format::png ? "png" : "bits") +
                " disagrees with " + opt.args[1] +
                ": without -d, OUT ending in .png is a PNG image, anything else the raw stream");
    } else if (opt.args.empty()) {
        return usage_error("convert -d DIR needs at least one input");
    }
    // As compressors do: binary bytes on a terminal help nobody.
    if (opt.dir.empty() && opt.args[1] == "-" && ::isatty(STDOUT_FILENO) == 1)
        return usage_error("will not write a bitmap stream to a terminal; redirect standard output");
    // Said once, before anything is read, rather than once for each input.
    if (!opt.dir.empty()) {
        struct stat st;
        const int error = ::stat(opt.dir.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        if (error != 0) {
            std::fprintf(stderr, "riscos-sprite: %s: %s\n", opt.dir.c_str(), std::strerror(error));
            return exit_no_output;
        }
    }
    AddOn translator;
    if (!load(opt, &translator)) return exit_failed;
    if (opt.all) return run_batch_all(opt, translator);
    if (!opt.dir.empty()) return run_batch(opt, translator);

    const std::string& out = opt.args[1];
    const result r = convert_file(translator, opt.args[0], out, format_of_name(out), opt.max_memory);
    if (r.what != outcome::ok) return say(r);
    if (out != "-") std::fprintf(stderr, "wrote %s\n", out.c_str());
    return exit_ok;
}
