#pragma once
// Where the loaders report their progress while the show loads. The start-up sequence points
// `progressReport` at the loading screen while it is shown; it is null otherwise (the preview
// tool's reloads), and loaders then report nothing.

class ProgressReport {
public:
    // percent: 0..100 within the current loading stage.
    virtual void report(int percent) = 0;

protected:
    ~ProgressReport() = default;
};

extern ProgressReport* progressReport;
