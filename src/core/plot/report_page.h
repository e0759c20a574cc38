// The report of step runs, drawn on the plot's canvas so that every system
// draws the same page: a title line with the date and the host's version;
// two panels sharing the time axis, Y (solid) and W (dashed) above, U below,
// each scaled to the data with a 5 % margin, the time axis ending at the last
// sample and the ±12 V limits marked in U's panel when the actuator reached
// them; a legend whose colours are the traces'; and a table, one row a run,
// of its figures, its set and, when one was identified, its model. Each run
// keeps its colour (reportColour of its index) on every page, and the best
// run by ITAE is marked and drawn wider.
//
// Pages: a PDF holds perPage runs a page; when there are more runs than
// that, a first page plots the best run and lists every run by ITAE. PNG
// and SVG hold one page with every run.
//
// Contract: no errors; runs without samples are listed and not drawn. A
// page's size is reportPageRect's (A4 at 96 units an inch, taller when its
// table needs it); everything is drawn inside it. Threading: the caller's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/rect.h"
#include "plot/graph.h"
#include "plot/report_run.h"

namespace kestrion {

constexpr int kReportPerPage = 8;

struct ReportHeader {
  std::string date;  // as the title line shows it, e.g. "2027-01-03 18:20"
  std::string host;  // "kestrion-cli 0.1.0"
};

// The title line's date of a local time in ISO 8601, to the minute:
// "2026-12-21T22:05:13+01:00" reads "2026-12-21 22:05"; other text as it is.
std::string reportDateText(const std::string& localTime);

struct ReportPage {
  std::vector<std::size_t> plotted;  // indices of the runs drawn
  std::vector<std::size_t> rows;     // indices of the runs in the table, in order
  bool overview = false;             // the first page of several: the best and all runs
  int number = 1;                    // from 1
  int count = 1;
};

// The palette: distinct for colour-blind readers and, in grey, by lightness
// (any two at least 7 L* apart, the first four 10); repeats after
// kReportColours runs.
constexpr std::size_t kReportColours = 8;
Rgb reportColour(std::size_t index);

// The run with the least ITAE (the first of equal ones); nullopt when no
// run's ITAE is known.
std::optional<std::size_t> bestByItae(const std::vector<ReportRun>& runs);

// The pages of `runs`: with `paged`, perPage runs a page (below 1 reads
// as 1) and the overview first when they take more than one; else one page.
std::vector<ReportPage> reportPages(const std::vector<ReportRun>& runs, int perPage, bool paged);

Rect reportPageRect(const std::vector<ReportRun>& runs, const ReportPage& page);

// Where the panels lie on a page, for those who read the drawing back.
struct ReportFrames {
  Rect upper;  // Y and W
  Rect lower;  // U
};
ReportFrames reportFrames(const std::vector<ReportRun>& runs, const ReportPage& page);

void drawReportPage(Canvas& canvas, const std::vector<ReportRun>& runs, const ReportPage& page,
                    const ReportHeader& header);

}  // namespace kestrion
