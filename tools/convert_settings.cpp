/*
 * Turns pairs of option and value into writes on a _JOB_BLOCK. An option is looked up first in
 * command_line_settings, then among the setting rules, where a "no-" prefix can negate a flag.
 * Both routes answer with a text: empty means the value was stored, anything else is the reason
 * for refusing it, which apply_convert_settings joins to the option. is_convert_setting goes
 * through the same lookups in the same order, so a command line parser and the later writing agree
 * on what an option is. The help is built from the same two lists.
 */
#include "convert_settings.h"

#include "named_option.h"
#include "settings_rules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The source stream index as ffprobe numbers it; stored 1-based as the stream choice.
std::string set_stream_choice(_JOB_BLOCK* job, const std::string& value, AVMediaType type,
                              int& choice) {
    char* end = nullptr;
    const long index = std::strtol(value.c_str(), &end, 10);
    // strtol stops at the first character it cannot read, so "2x" leaves `end` on the "x" and is
    // refused. Empty text would leave `end` on the terminator and pass as 0, hence its own test.
    if (value.empty() || *end != '\0' || index < 0)
        return "not a stream index";
    // A job without an open source, such as a scratch one, has only the form of the number tested;
    // range and stream type need the source's streams.
    if (job->input_file_count > 0 && job->input_files[0]) {
        const AVFormatContext* source = job->input_files[0].get();
        if (index >= static_cast<long>(source->nb_streams) ||
            source->streams[index]->codecpar->codec_type != type)
            return type == AVMEDIA_TYPE_VIDEO ? "the source has no video stream of that index"
                                              : "the source has no audio stream of that index";
    }
    choice = static_cast<int>(index) + 1;
    return {};
}

std::string add_named_option(_JOB_BLOCK* job, const std::string& value) {
    // Split at the first '=', so "a=b=c" is the option "a" with the value "b=c". Without '=' the
    // whole text is the name and the value is empty.
    const auto equals = value.find('=');
    const std::string name = value.substr(0, equals);
    const std::string option_value = equals == std::string::npos ? "" : value.substr(equals + 1);
    if (name.empty())
        return "an option name is needed";
    if (name.size() >= OPT_TEXT_SIZE || option_value.size() >= OPT_TEXT_SIZE)
        return "name and value must be shorter than 50 characters";
    // The conversion would overwrite it with the value of a setting.
    if (const char* setting = setting_for_codec_option(name.c_str()))
        return "the conversion sets '" + name + "' itself" +
               (*setting ? std::string(": use ") + setting + " instead" : std::string());
    // Tried on a scratch block: the job itself applies its list when it starts.
    _JOB_BLOCK scratch;
    if (apply_named_option(&scratch, name.c_str(), option_value.c_str()) < 0)
        return "the codec library does not accept '" + value + "'";
    // Reached only once every test has passed, so a refused option leaves the job's list as it
    // was.
    add_or_replace_option(job->named_options, name.c_str(), option_value.c_str());
    return {};
}

std::string set_thread_count(_JOB_BLOCK* job, const std::string& value) {
    char* end = nullptr;
    // strtol also takes leading blanks and a plus sign, so "+4" is stored as 4.
    const long count = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || count < 0 || count > 64)
        return "the thread count must be 0 (automatic) to 64";
    job->thread_count = static_cast<int>(count);
    return {};
}

// Settings of the command line that have no control on the settings pages.
struct command_line_setting {
    const char* option;
    const char* value_name;
    const char* help;
    // Returns an empty text when the value was stored, else the reason. It is a plain function
    // pointer, so a lambda in the table cannot capture anything.
    std::string (*apply)(_JOB_BLOCK*, const std::string&);
};

// Every entry here takes a value: is_convert_setting answers so for the whole table without asking
// the entry. A switch added here would swallow the argument after it.
const command_line_setting command_line_settings[] = {
    {"--vstream", "N", "source video stream to convert (index as ffprobe lists it)",
     [](_JOB_BLOCK* job, const std::string& v) {
         return set_stream_choice(job, v, AVMEDIA_TYPE_VIDEO, job->video_stream_choice);
     }},
    {"--astream", "N", "source audio stream to convert",
     [](_JOB_BLOCK* job, const std::string& v) {
         return set_stream_choice(job, v, AVMEDIA_TYPE_AUDIO, job->audio_stream_choice);
     }},
    {"--opt", "NAME[=VALUE]", "a named codec option (flags without a value)", add_named_option},
    {"--threads", "N", "decoding and encoding threads; 0 lets the library choose",
     set_thread_count},
};

const command_line_setting* find_command_line_setting(const std::string& option) {
    for (const command_line_setting& entry : command_line_settings)
        if (option == entry.option)
            return &entry;
    return nullptr;
}

// "--deinterlace" turns a check box on, "--no-deinterlace" off.
const SettingRule* find_rule(const std::string& option, bool& negated) {
    negated = false;
    if (!option.starts_with("--"))
        return nullptr;
    std::string_view name(option);
    name.remove_prefix(2);
    // The full name is tried before "no-" is taken off, so a rule whose own name begins with "no-"
    // is found as it stands and is not negated.
    if (const SettingRule* rule = find_setting_rule(name))
        return rule;
    if (name.starts_with("no-")) {
        name.remove_prefix(3);
        const SettingRule* rule = find_setting_rule(name);
        // Only a flag can be negated; "no-" before a setting with a value finds nothing, and the
        // option counts as unknown.
        if (rule && rule->kind.input == SettingInput::flag) {
            negated = true;
            return rule;
        }
    }
    return nullptr;
}

std::string apply_rule(_JOB_BLOCK* job, const SettingRule& rule, bool negated,
                       const std::string& text) {
    // A flag ignores `text` and gets its value from the spelling of the option alone, so the test
    // for a missing value below concerns only numbers that could not be read.
    std::optional<SettingValue> value;
    if (rule.kind.input == SettingInput::flag)
        value = SettingValue{!negated, {}, 0.0};
    else
        value = read_setting_text(rule, text);
    if (!value)
        return rule.kind.input == SettingInput::integer ? "not a whole number" : "not a number";
    std::string refusal = rule.kind.store(*job, *value);
    // The refusal becomes part of a longer message, so the newlines at its end are dropped. An
    // empty one means the rule stored the value.
    while (!refusal.empty() && refusal.back() == '\n')
        refusal.pop_back();
    return refusal;
}

// The option, then its text from the column on, wrapped to the width of a terminal.
void add_help_line(std::string& help, const std::string& option, const std::string& text) {
    constexpr std::size_t column = 28;
    constexpr std::size_t width = 96;
    std::string line = "  " + option;
    // An option of up to 25 characters shares its line with the text, after two blanks of indent
    // and at least one between them; a longer one gets a line to itself.
    if (line.size() + 1 > column) {
        help += line + "\n";
        line.clear();
    }
    line.resize(column, ' ');
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.size();
        if (column + end - start > width) {
            // A line has room for 96 - 28 = 68 characters of text, and is broken at the last blank
            // that keeps it within them. When there is no such blank after `start`, the whole rest
            // goes out unwrapped.
            end = text.rfind(' ', start + width - column);
            if (end == std::string::npos || end <= start)
                end = text.size();
        }
        help += line + text.substr(start, end - start) + "\n";
        line.assign(column, ' ');
        // Steps over the blank at the break; after the last piece this lies past the end and stops
        // the loop.
        start = end + 1;
    }
}

std::string make_help() {
    std::string help =
        "Settings (applied after the profile, through the same rules as the settings pages;\n"
        "each is named after its control there). A switch turns its check box on, --no-SWITCH\n"
        "turns it off; a setting with a box in front takes \"off\" to clear the box.\n";
    const char* page = nullptr;
    for (const SettingRule& rule : setting_rules()) {
        // A heading is printed whenever the page differs from that of the rule before, so the
        // rules of one page must stand together or its heading is repeated.
        if (!page || std::strcmp(page, rule.page) != 0) {
            page = rule.page;
            help += std::string("\nPage \"") + page + "\":\n";
        }
        std::string option = std::string("--") + rule.name;
        if (rule.value_name)
            option += std::string(" ") + rule.value_name + (rule.kind.boxed ? "|off" : "");
        std::string label = rule.label;
        while (!label.empty() && label.back() == ' ')
            label.pop_back();
        add_help_line(help, option, "\"" + label + "\" " + rule.help);
    }
    help += "\nOther settings:\n";
    for (const command_line_setting& entry : command_line_settings)
        add_help_line(help, std::string(entry.option) + " " + entry.value_name, entry.help);
    return help;
}

} // namespace

// `takes_value` is written only when the option is a setting; otherwise it keeps what the caller
// put there.
bool is_convert_setting(const std::string& option, bool& takes_value) {
    if (find_command_line_setting(option)) {
        takes_value = true;
        return true;
    }
    bool negated = false;
    const SettingRule* rule = find_rule(option, negated);
    if (!rule)
        return false;
    takes_value = rule->kind.input != SettingInput::flag;
    return true;
}

// Settings ahead of the refused one stay written in the job, so after a false return the job is
// partly changed.
bool apply_convert_settings(_JOB_BLOCK* job, const std::vector<_CONVERT_SETTING>& settings,
                            std::string& message) {
    for (const _CONVERT_SETTING& setting : settings) {
        bool negated = false;
        // Stays true for table entries and unknown options, so the message quotes the value, as in
        // "--threads 99: the thread count must be 0 (automatic) to 64". For a flag the value is
        // left out.
        bool takes_value = true;
        std::string refusal;
        if (const command_line_setting* entry = find_command_line_setting(setting.option)) {
            refusal = entry->apply(job, setting.value);
        } else if (const SettingRule* rule = find_rule(setting.option, negated)) {
            takes_value = rule->kind.input != SettingInput::flag;
            refusal = apply_rule(job, *rule, negated, setting.value);
        } else {
            refusal = "unknown option";
        }
        if (!refusal.empty()) {
            message = setting.option;
            if (takes_value)
                message += " " + setting.value;
            message += ": " + refusal;
            return false;
        }
    }
    return true;
}

const char* convert_settings_help() {
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // and must not be freed.
    static const std::string help = make_help();
    return help.c_str();
}
