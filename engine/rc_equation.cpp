#include "rc_equation.h"

extern "C" {
#include <libavutil/eval.h>
#include <libavutil/log.h>
}

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

// The names the encoder gives its equation, in the order of its values.
constexpr const char* constant_names[] = {
    "PI",     "E",        "iTex",     "pTex",     "tex",      "mv",     "fCode",
    "iCount", "mcVar",    "var",      "isI",      "isP",      "isB",    "avgQP",
    "qComp",  "avgIITex", "avgPITex", "avgPPTex", "avgBPTex", "avgTex", nullptr,
};
constexpr const char* function_names[] = {"bits2qp", "qp2bits", nullptr};

enum class picture_type { intra, predicted, bidirectional };

// What the encoder knows of one picture when it evaluates the equation (bits and the
// per-macroblock averages it passes).
struct sample_picture {
    picture_type type;
    double intra_bits;
    double predicted_bits;
    double qscale;
    double motion_bits;
    double f_code;
    double intra_share;
    double compensated_variance;
    double variance;
};

// Pictures a real encoding meets, the extremes included: a flat (black) intra picture and a
// still predicted one, where texture, motion and variance are all 0.
constexpr sample_picture sample_pictures[] = {
    {picture_type::intra, 120000, 0, 4, 0, 1, 1, 400, 400},
    {picture_type::intra, 200, 0, 2, 0, 1, 1, 0, 0},
    {picture_type::predicted, 5000, 40000, 6, 12, 1, 0.05, 150, 400},
    {picture_type::predicted, 0, 0, 6, 0, 1, 0, 0, 0},
    {picture_type::bidirectional, 0, 8000, 8, 6, 1.5, 0, 60, 400},
};

// The running averages: as the encoder starts them (every sum and count 1), and later.
struct sample_averages {
    double qscale, intra_intra, intra_predicted, predicted_predicted, predicted_bidirectional;
};
constexpr sample_averages sample_averages_list[] = {{1, 1, 1, 1, 1},
                                                    {6, 100000, 5000, 40000, 8000}};

constexpr double sample_qcompress[] = {0.5, 0.0, 1.0};

double texture_bits(void* opaque, double divisor) {
    const auto* picture = static_cast<const sample_picture*>(opaque);
    return picture->qscale * (picture->intra_bits + picture->predicted_bits + 1) / divisor;
}

// The encoder's two functions have the same form: bits from a quantiser and back.
double (*const functions[])(void*, double) = {texture_bits, texture_bits, nullptr};

struct expression_free {
    void operator()(AVExpr* expression) const { av_expr_free(expression); }
};

// The evaluator's "while" runs for as long as its condition holds: an equation could keep
// the encoder in it for good.
bool has_loop(std::string_view equation) {
    for (size_t i = 0; i < equation.size();) {
        if (!std::isalpha(static_cast<unsigned char>(equation[i])) && equation[i] != '_') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < equation.size() &&
               (std::isalnum(static_cast<unsigned char>(equation[i])) || equation[i] == '_'))
            ++i;
        if (equation.substr(start, i - start) == "while")
            return true;
    }
    return false;
}

double evaluate(AVExpr* expression, const sample_picture& picture, const sample_averages& averages,
                double qcompress) {
    const double tex = (picture.intra_bits + picture.predicted_bits) * picture.qscale;
    const double average_texture = picture.type == picture_type::intra ? averages.intra_intra
                                   : picture.type == picture_type::predicted
                                       ? averages.intra_predicted + averages.predicted_predicted
                                       : averages.predicted_bidirectional;
    const double values[] = {
        M_PI,
        M_E,
        picture.intra_bits * picture.qscale,
        picture.predicted_bits * picture.qscale,
        tex,
        picture.motion_bits,
        picture.f_code,
        picture.intra_share,
        picture.compensated_variance,
        picture.variance,
        picture.type == picture_type::intra ? 1.0 : 0.0,
        picture.type == picture_type::predicted ? 1.0 : 0.0,
        picture.type == picture_type::bidirectional ? 1.0 : 0.0,
        averages.qscale,
        qcompress,
        averages.intra_intra,
        averages.intra_predicted,
        averages.predicted_predicted,
        averages.predicted_bidirectional,
        average_texture,
        0,
    };
    return av_expr_eval(expression, values, const_cast<sample_picture*>(&picture));
}

std::string message(const char* format, const char* equation) {
    char text[256];
    std::snprintf(text, sizeof text, format, equation);
    return text;
}

} // namespace

std::string rc_equation_problem(const char* equation) {
    if (!equation || !*equation)
        return {};
    AVExpr* parsed = nullptr;
    // The evaluator's own complaint goes to the debug level: the caller shows its message.
    const int refused = av_expr_parse(&parsed, equation, constant_names, function_names, functions,
                                      nullptr, nullptr, AV_LOG_DEBUG - AV_LOG_ERROR, nullptr);
    std::unique_ptr<AVExpr, expression_free> expression(parsed);
    if (refused < 0 || has_loop(equation))
        return message("Incorrect rate control equation(%s).\n", equation);
    for (const sample_picture& picture : sample_pictures)
        for (const sample_averages& averages : sample_averages_list)
            for (const double qcompress : sample_qcompress)
                if (!std::isfinite(evaluate(expression.get(), picture, averages, qcompress)))
                    return message(
                        "The rate control equation %s divides by zero for some pictures.\n",
                        equation);
    return {};
}
