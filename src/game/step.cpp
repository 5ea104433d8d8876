// The steps a session hands its front ends, and the one-line text selvarn-replay writes of each.
#include "step.h"

#include <string_view>
#include <utility>

namespace selvarn {

namespace {

void AppendJson(std::string_view text, std::string& out) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20) {
            out += "\\u00";
            out += Hex[byte >> 4];
            out += Hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendJson(const std::vector<std::string>& lines, std::string& out) {
    out += '[';
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendJson(lines[i], out);
    }
    out += ']';
}

const char* TargetName(ColourTarget target) {
    return target == ColourTarget::Background ? "background" : "text";
}

}  // namespace

Step MakeStep(Step::Kind kind, int value) {
    Step step;
    step.kind = kind;
    step.value = value;
    return step;
}

Step MakeStep(Step::Kind kind, std::string text) {
    Step step;
    step.kind = kind;
    step.text = std::move(text);
    return step;
}

std::string PanelText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += '\n';
        text += line;
    }
    return text;
}

std::string StepLine(const Step& step) {
    using Kind = Step::Kind;
    std::string line;
    switch (step.kind) {
        case Kind::Edit:
            line = "edit " + std::to_string(step.edit.cut) + ' ';
            AppendJson(step.edit.append, line);
            break;
        case Kind::Show:
            line = "show";
            break;
        case Kind::Announce:
            line = "announce ";
            AppendJson(step.lines, line);
            break;
        case Kind::Beep:
            line = "beep";
            break;
        case Kind::MapButton:
            line = "map " + std::to_string(step.value);
            break;
        case Kind::View:
            line = step.value != 0 ? "view panel " : "view log ";
            AppendJson(step.text, line);
            if (step.value != 0) {
                line += ' ';
                AppendJson(step.lines, line);
            }
            break;
        case Kind::Pauses:
            line = "pauses " + std::to_string(step.value);
            break;
        case Kind::ClearInput:
            line = "clear-input";
            break;
        case Kind::RestoreInput:
            line = "restore-input ";
            AppendJson(step.text, line);
            break;
        case Kind::Begin:
            line = "begin " + step.text;
            break;
        case Kind::AskColour:
            line = std::string("ask-colour ") + TargetName(step.target);
            break;
        case Kind::Colour:
            line =
                std::string("colour ") + TargetName(step.target) + ' ' + std::to_string(step.value);
            break;
        case Kind::ColourError:
            line = "colour-error";
            break;
        case Kind::Quit:
            line = "quit";
            break;
        case Kind::Computer:
            line = "computer " + std::to_string(step.value) + ' ';
            AppendJson(step.text, line);
            break;
        case Kind::Wait:
            line = "wait " + std::to_string(step.value);
            break;
    }
    return line;
}

}  // namespace selvarn
