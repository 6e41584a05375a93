#include "platform/d3d8/frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace d3d8 {

FrameStats::FrameStats()
{
    glGenQueries(GLsizei(queries_.size()), queries_.data());
    glBeginQuery(GL_SAMPLES_PASSED, queries_[current_]);
}

FrameStats::~FrameStats()
{
    glEndQuery(GL_SAMPLES_PASSED);
    if (pending_)
        collect(queries_[current_ ^ 1]);
    glDeleteQueries(GLsizei(queries_.size()), queries_.data());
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
    glEndQuery(GL_SAMPLES_PASSED);
    if (pending_)
        collect(queries_[current_ ^ 1]);
    pending_ = true;
    current_ ^= 1;
    glBeginQuery(GL_SAMPLES_PASSED, queries_[current_]);
}

void FrameStats::collect(GLuint query)
{
    GLuint64 fragments = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &fragments);
    fragments_ += fragments;
    peakFragments_ = std::max<std::uint64_t>(peakFragments_, fragments);
    ++frames_;
}

}  // namespace d3d8
