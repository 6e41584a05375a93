/*
 * Counts the fragments of each frame with two GL_SAMPLES_PASSED queries used in turn. One spans
 * the frame being drawn while the other holds the previous frame, which is read at the next
 * present. closed_ keeps each query's frame time and draw count until collect folds them into the
 * totals and the log line.
 */
#include "platform/d3d8/frame_stats.h"

#include "platform/d3d8/gl_object_count.h"

#include <algorithm>

namespace d3d8 {

FrameStats::FrameStats(const std::string& logPath)
{
    if (!logPath.empty()) {
        log_.reset(std::fopen(logPath.c_str(), "w"));
        if (!log_)
            std::fprintf(stderr, "d3d8: cannot write the frame log %s\n", logPath.c_str());
    }
    glGenQueries(GLsizei(queries_.size()), queries_.data());
    countGlObjects(std::int64_t(queries_.size()));
    glBeginQuery(GL_SAMPLES_PASSED, queries_[current_]);
}

FrameStats::~FrameStats()
{
    glEndQuery(GL_SAMPLES_PASSED);
    // Only the previous frame is collected here. The frame still open is ended but never read, so
    // it adds to no total.
    if (pending_)
        collect(queries_[current_ ^ 1], closed_[current_ ^ 1]);
    glDeleteQueries(GLsizei(queries_.size()), queries_.data());
    countGlObjects(-std::int64_t(queries_.size()));
    // With no collected frame nothing is printed, which also keeps the averages below from
    // dividing by zero.
    if (frames_ == 0)
        return;
    std::fprintf(stderr,
                 "d3d8: frame stats: %llu frames, %llu fragments per frame (peak %llu), "
                 "%.1f draws per frame\n",
                 static_cast<unsigned long long>(frames_),
                 static_cast<unsigned long long>(fragments_ / frames_),
                 static_cast<unsigned long long>(peakFragments_), double(draws_) / double(frames_));
}

void FrameStats::framePresented()
{
    const auto now = std::chrono::steady_clock::now();
    closed_[current_] = {std::chrono::duration<double, std::milli>(now - lastPresent_).count(),
                         frameDraws_};
    lastPresent_ = now;
    frameDraws_ = 0;
    glEndQuery(GL_SAMPLES_PASSED);
    // pending_ is false only at the first present, when the other query has never been begun.
    if (pending_)
        collect(queries_[current_ ^ 1], closed_[current_ ^ 1]);
    pending_ = true;
    // Flipping current_ makes the query just ended the "other" one, read at the next present or in
    // the destructor.
    current_ ^= 1;
    glBeginQuery(GL_SAMPLES_PASSED, queries_[current_]);
}

void FrameStats::collect(GLuint query, const ClosedFrame& frame)
{
    GLuint64 fragments = 0;
    // GL_QUERY_RESULT waits until the result is available; the query was ended one present
    // earlier.
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &fragments);
    if (log_)
        std::fprintf(log_.get(), "%llu %.2f %llu %llu\n", static_cast<unsigned long long>(frames_),
                     frame.milliseconds, static_cast<unsigned long long>(fragments),
                     static_cast<unsigned long long>(frame.draws));
    fragments_ += fragments;
    peakFragments_ = std::max<std::uint64_t>(peakFragments_, fragments);
    draws_ += frame.draws;
    ++frames_;
}

}  // namespace d3d8
