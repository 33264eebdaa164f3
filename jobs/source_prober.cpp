#include "source_prober.h"

#include "job_admission.h"

#include <algorithm>
#include <filesystem>

TSourceProber::TSourceProber(std::vector<std::string> sources, const OutputProfile* profile,
                             std::string default_output_dir)
    : sources_(std::move(sources)), profile_(profile),
      default_output_dir_(std::move(default_output_dir)), results_(sources_.size()) {
    const std::size_t count =
        std::min(sources_.size(), static_cast<std::size_t>(std::max(1, usable_cores())));
    for (std::size_t i = 0; i < count; ++i)
        threads_.emplace_back([this] { probe_sources(); });
}

TSourceProber::~TSourceProber() {
    stop_ = true;
    for (std::thread& thread : threads_)
        thread.join();
}

void TSourceProber::probe_sources() {
    while (!stop_) {
        const std::size_t index = next_to_probe_++;
        if (index >= sources_.size())
            return;
        std::error_code error;
        _PROBE_RESULT result;
        if (std::filesystem::exists(sources_[index], error))
            result = create_job(sources_[index].c_str(), profile_, default_output_dir_.c_str());
        std::lock_guard guard(lock_);
        results_[index] = std::move(result);
    }
}

std::optional<_PROBE_RESULT> TSourceProber::take_next() {
    std::lock_guard guard(lock_);
    if (next_to_take_ >= results_.size() || !results_[next_to_take_])
        return std::nullopt;
    return std::exchange(results_[next_to_take_++], std::nullopt);
}
