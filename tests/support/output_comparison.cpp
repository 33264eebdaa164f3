/*
 * Compares two encodings of one source where their bytes may rightly differ. Packet lists and
 * sound hashes from ffprobe must match exactly, while pictures are judged by their PSNR against
 * the source, which ffmpeg computes for both files. Each disagreement becomes a line of text, so
 * an empty result means that they agree.
 */
#include "output_comparison.h"

#include "command.h"

#include <cmath>
#include <numeric>
#include <sstream>

namespace kivo::test {
namespace {

// x264's outputs of one job were seen up to 1.8 dB apart in a picture and 0.27 dB on
// average over a second; a picture shifted by one frame, or another quality setting, costs
// some 3 dB on average.
constexpr double PICTURE_TOLERANCE_DB = 3.0;
// Tighter than the limit for one picture, to catch a small loss spread over the file: if every
// picture is 0.6 dB worse, each passes the 3 dB limit but the average fails.
constexpr double AVERAGE_TOLERANCE_DB = 0.5;

// Unlike packet_list without data, this hashes the packets' bytes, but for the sound streams
// alone.
std::string sound_packets(const std::string& file) {
    return run_command({"ffprobe", "-v", "error", "-select_streams", "a", "-show_packets",
                        "-show_data_hash", "md5", "-show_entries",
                        "packet=stream_index,pts,dts,duration,flags,data_hash", "-of", "csv", file})
        .output;
}

// `values` must not be empty, or this divides zero by zero; the caller returns early in that case.
double average(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

} // namespace

std::string packet_list(const std::string& file, bool data) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error", "-show_packets"};
    if (data)
        argv.insert(argv.end(), {"-show_data_hash", "md5"});
    argv.insert(argv.end(), {"-show_entries",
                             std::string("packet=stream_index,pts,dts,duration,flags") +
                                 (data ? ",data_hash" : ""),
                             "-of", "csv", file});
    return run_command(argv).output;
}

// scale2ref resizes the reference to the file's pictures, and the "-" after stats_file sends one
// line per picture to the output that is parsed below.
std::vector<double> picture_psnr(const std::string& file, const std::string& reference) {
    const CommandResult result = run_command(
        {"ffmpeg", "-v", "error", "-i", file, "-i", reference, "-lavfi",
         "[1:v][0:v]scale2ref[reference][picture];[picture][reference]psnr=stats_file=-", "-f",
         "null", "-"});
    std::vector<double> values;
    if (result.exit_status != 0)
        return values;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("psnr_avg:");
        if (at == std::string::npos)
            continue;
        // "psnr_avg:" is 9 characters long: found at 20 with the next space at 34, it leaves the 5
        // characters from 29, such as "38.52".
        const std::string value = line.substr(at + 9, line.find(' ', at) - at - 9);
        values.push_back(value == "inf" ? INFINITY : std::stod(value));
    }
    return values;
}

std::string differences_but_the_pictures_bytes(const std::string& file, const std::string& expected,
                                               const std::string& source) {
    std::ostringstream differences;
    if (packet_list(file, false) != packet_list(expected, false))
        differences << "the packets' order, times or flags differ\n";
    if (sound_packets(file) != sound_packets(expected))
        differences << "the sound differs\n";
    const std::vector<double> pictures = picture_psnr(file, source);
    const std::vector<double> expected_pictures = picture_psnr(expected, source);
    // The steps below pair the pictures by index and divide by their number, so they need two
    // lists of equal length that are not empty.
    if (pictures.empty() || pictures.size() != expected_pictures.size()) {
        differences << pictures.size() << " pictures compared with the source, expected "
                    << expected_pictures.size() << "\n";
        return differences.str();
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        if (std::abs(pictures[i] - expected_pictures[i]) > PICTURE_TOLERANCE_DB)
            differences << "picture " << i << ": " << pictures[i]
                        << " dB from the source, expected " << expected_pictures[i] << " dB\n";
    if (std::abs(average(pictures) - average(expected_pictures)) > AVERAGE_TOLERANCE_DB)
        differences << "pictures " << average(pictures) << " dB from the source, expected "
                    << average(expected_pictures) << " dB\n";
    return differences.str();
}

} // namespace kivo::test
