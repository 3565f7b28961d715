// Where the frame goes in the window and when the window changes, without GL: the viewport, the
// frame-to-window rounding, the letterbox bands, the snap-back decision and the Alt+Enter cycle.
#include "runtime/display/window/presentation.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/display/window/private/window_internal.h"
#include "runtime/display/window/window.h"

// These printers let gtest failure messages and SCOPED_TRACE show the enums by value.
std::ostream& operator<<(std::ostream& out, FullscreenMode mode) {
    return out << "mode " << static_cast<int>(mode);
}
std::ostream& operator<<(std::ostream& out, Bands bars) {
    return out << "bars " << static_cast<int>(bars);
}
std::ostream& operator<<(std::ostream& out, SizeAction action) {
    constexpr const char* names[] = {"none", "leave_maximized", "ask_for_frame_size"};
    // The array is indexed by the enumerator's value, so the names follow SizeAction's order:
    // none, leave_maximized, ask_for_frame_size.
    return out << names[static_cast<int>(action)];
}

namespace {

// Every test uses a 640 x 400 frame, and the expected pixel numbers below are worked from it.
constexpr int32_t frame_w = 640, frame_h = 400;
constexpr FullscreenMode windowed = FullscreenMode::windowed;
constexpr FullscreenMode stretched = FullscreenMode::stretched;
constexpr FullscreenMode aspect_kept = FullscreenMode::aspect_kept;
constexpr std::optional<FullscreenMode> no_request;
constexpr Bands no_bars = Bands::none, sides = Bands::left_right, above_below = Bands::top_bottom;

// The expected viewport is given as inclusive pixel corners, plus the bands and whether the
// requested smoothing survives.
struct ViewportCase {
    const char* name;
    int32_t window_w, window_h;
    FullscreenMode mode;
    bool smooth;
    int32_t x0, y0, x1, y1;
    Bands bars;
    bool expected_smooth;
};

// Aspect kept on 1920 x 1080 scales by 1080 / 400 = 2.7, so the frame is 1728 wide and centred
// from x = 96 to 96 + 1728 - 1 = 1823. On 1280 x 1024 the scale is 2, so the frame is 800 tall and
// runs from y = 112 to 911. Stretched fills the window, and windowed or a 1:1 full screen drops
// the smoothing asked for.
TEST(PresentationViewport, PlacesTheFrameByModeAndWindowSize) {
    const ViewportCase cases[] = {
        {"16:9 aspect kept", 1920, 1080, aspect_kept, false, 96, 0, 1823, 1079, sides, false},
        {"16:9 aspect kept smoothed", 1920, 1080, aspect_kept, true, 96, 0, 1823, 1079, sides, true},
        {"16:9 stretched", 1920, 1080, stretched, false, 0, 0, 1919, 1079, no_bars, false},
        {"5:4 aspect kept: bands top and bottom", 1280, 1024, aspect_kept, false, 0, 112, 1279, 911,
         above_below, false},
        {"same aspect needs no bands", 1280, 800, aspect_kept, false, 0, 0, 1279, 799, no_bars,
         false},
        {"a resized window shows the frame 1:1 at its top-left", 900, 700, windowed, true, 0, 0,
         639, 399, no_bars, false},
        {"full screen of the frame's own size is 1:1, never smoothed", 640, 400, stretched, true, 0,
         0, 639, 399, no_bars, false},
    };
    for (const ViewportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Viewport v = compute_viewport(frame_w, frame_h, c.window_w, c.window_h, c.mode,
                                            c.smooth);
        EXPECT_EQ(v.x0, c.x0);
        EXPECT_EQ(v.y0, c.y0);
        EXPECT_EQ(v.x1, c.x1);
        EXPECT_EQ(v.y1, c.y1);
        EXPECT_EQ(v.bars, c.bars);
        EXPECT_EQ(v.smooth, c.expected_smooth);
        // Each scale is the inclusive span over the frame size, e.g. 1728 / 640 = 2.7 for the
        // aspect-kept cases.
        EXPECT_FLOAT_EQ(v.scale_x, static_cast<float>(c.x1 - c.x0 + 1) / frame_w);
        EXPECT_FLOAT_EQ(v.scale_y, static_cast<float>(c.y1 - c.y0 + 1) / frame_h);
        // The whole frame lands exactly on the viewport.
        const PixelRect whole = frame_rect_to_window(v, 0, 0, frame_w - 1, frame_h - 1);
        EXPECT_EQ(whole.left, v.x0);
        EXPECT_EQ(whole.top, v.y0);
        EXPECT_EQ(whole.right, v.x1);
        EXPECT_EQ(whole.bottom, v.y1);
    }
}

TEST(PresentationViewport, RoundsCornersToNearestEvenAndSizesUp) {
    // 960 x 600 stretched: scale 1.5, so corners at .5 show the ties-to-even rule.
    const Viewport v = compute_viewport(frame_w, frame_h, 960, 600, stretched, false);
    ASSERT_FLOAT_EQ(v.scale_x, 1.5f);
    const PixelRect one = frame_rect_to_window(v, 1, 1, 1, 1);  // 1.5 -> 2
    EXPECT_EQ(one.left, 2);
    EXPECT_EQ(one.top, 2);
    EXPECT_EQ(one.right, 3);  // width 1.5 + 0.99 -> 2
    const PixelRect three = frame_rect_to_window(v, 3, 0, 3, 0);  // 4.5 -> 4
    EXPECT_EQ(three.left, 4);
    // The width is again int(1.5 + 0.99) = 2, so the pixel ends at 4 + 2 - 1.
    EXPECT_EQ(three.right, 5);
    // A reversed rectangle starts at its first corner and has the same size.
    const PixelRect reversed = frame_rect_to_window(v, 3, 0, 1, 0);
    EXPECT_EQ(reversed.left, 4);
    EXPECT_EQ(reversed.right, 8);  // width int(3 x 1.5 + 0.99) = 5

    // Aspect kept on 1920 x 1080: scale 2.7 from x = 96; the second cell column starts at
    // 8 x 2.7 = 21.6 -> 22 and is 22 pixels wide.
    const Viewport wide = compute_viewport(frame_w, frame_h, 1920, 1080, aspect_kept, false);
    const PixelRect cell = frame_rect_to_window(wide, 8, 16, 15, 31);
    EXPECT_EQ(cell.left, 96 + 22);
    EXPECT_EQ(cell.right, 96 + 22 + 22 - 1);
    EXPECT_EQ(cell.top, 43);  // 16 x 2.7 = 43.2
    // The height is int(16 x 2.7 + 0.99) = 44, covering the 16 rows of the cell.
    EXPECT_EQ(cell.bottom, 43 + 44 - 1);
}

TEST(PresentationBands, CoverTheWindowOutsideAnAspectKeptFrame) {
    const Viewport v = compute_viewport(frame_w, frame_h, 1920, 1080, aspect_kept, false);
    // Bands come back in frame coordinates: the left one as columns -36 to -1 left of the frame,
    // and the right one from column 640 on. They are therefore mapped to the window through the
    // same viewport as the frame.
    const LetterboxBands bands = letterbox_bands(v, frame_w, frame_h, 1920, 1080);
    EXPECT_EQ(bands.first.left, -36);
    EXPECT_EQ(bands.first.right, -1);
    EXPECT_EQ(bands.second.left, frame_w);
    EXPECT_EQ(bands.second.right, 676);
    const PixelRect left = frame_rect_to_window(v, bands.first.left, 0, bands.first.right, 399);
    const PixelRect right =
        frame_rect_to_window(v, bands.second.left, 0, bands.second.right, 399);
    // The outer edges are checked with inequalities: a band may overshoot the window but must
    // reach its edge.
    EXPECT_LE(left.left, 0);
    // The left band reaches one column into the frame (96): bands are painted before the frame.
    EXPECT_EQ(left.right, 96);
    // The right band starts just after the viewport's last column, 1823.
    EXPECT_EQ(right.left, 1824);
    EXPECT_GE(right.right, 1919);
    EXPECT_EQ(left.top, 0);
    EXPECT_EQ(left.bottom, 1079);

    // On 5:4 the bands lie above and below the frame, so they must cover rows 0 to 111 and 912 to
    // 1023 around the frame's rows 112 to 911.
    const Viewport tall = compute_viewport(frame_w, frame_h, 1280, 1024, aspect_kept, false);
    const LetterboxBands rows = letterbox_bands(tall, frame_w, frame_h, 1280, 1024);
    const PixelRect top = frame_rect_to_window(tall, 0, rows.first.top, 639, rows.first.bottom);
    const PixelRect bottom =
        frame_rect_to_window(tall, 0, rows.second.top, 639, rows.second.bottom);
    EXPECT_LE(top.top, 0);
    EXPECT_GE(top.bottom, 111);
    EXPECT_EQ(bottom.top, 912);
    EXPECT_GE(bottom.bottom, 1023);

    const LetterboxBands none = letterbox_bands(compute_viewport(frame_w, frame_h, 1920, 1080, stretched, false),
                                                frame_w, frame_h, 1920, 1080);
    // A stretched frame fills the window, and an empty band shows as left greater than right.
    EXPECT_GT(none.first.left, none.first.right);
    EXPECT_GT(none.second.left, none.second.right);
}

TEST(PresentationBands, AWindowWithNoAreaGetsAnEmptyViewportAndNoBands) {
    // Mid-reshape sizes: aspect kept with no width used to give scale 0 and infinite band edges.
    const int32_t sizes[][2] = {{0, 400}, {640, 0}, {0, 0}, {-1, 1080}, {1920, -5}};
    // Every mode, windowed included, must give the empty viewport even though smoothing is
    // requested.
    for (const FullscreenMode mode : {windowed, stretched, aspect_kept}) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << mode << " " << size[0] << "x" << size[1]);
            const Viewport v = compute_viewport(frame_w, frame_h, size[0], size[1], mode, true);
            EXPECT_TRUE(viewport_is_empty(v));
            EXPECT_EQ(v.bars, no_bars);
            const LetterboxBands bands = letterbox_bands(v, frame_w, frame_h, size[0], size[1]);
            EXPECT_GT(bands.first.left, bands.first.right);
            EXPECT_GT(bands.second.left, bands.second.right);
        }
    }
    // An aspect-kept viewport whose window then shrank to nothing: still no bands.
    const Viewport wide = compute_viewport(frame_w, frame_h, 1920, 1080, aspect_kept, false);
    // letterbox_bands checks the window size it is given as well as the viewport. A viewport
    // computed for a larger window therefore yields no bands once the window has no width.
    const LetterboxBands stale = letterbox_bands(wide, frame_w, frame_h, 0, 1080);
    EXPECT_GT(stale.first.left, stale.first.right);
    EXPECT_GT(stale.second.left, stale.second.right);
    // The stale viewport itself is still non-empty; only the window size passed in rules the bands
    // out.
    EXPECT_FALSE(viewport_is_empty(wide));
}

// Only a windowed frame with no pending request and a size other than 640 x 400 snaps back. One
// row off, 640 x 401, is enough, while a pending request in either direction holds the window as
// it is.
TEST(PresentationWindowSize, SnapsBackOnlyAWindowedFrameOfAnotherSize) {
    struct Case {
        FullscreenMode mode;
        std::optional<FullscreenMode> request;
        int32_t w, h;
        bool snap;
    };
    const Case cases[] = {
        {windowed, no_request, 900, 700, true},
        {windowed, no_request, 640, 401, true},
        {windowed, no_request, 640, 400, false},
        {stretched, no_request, 1920, 1080, false},
        {aspect_kept, no_request, 1920, 1080, false},
        {windowed, stretched, 900, 700, false},    // about to go full screen
        {stretched, windowed, 1920, 1080, false},  // leaving full screen asks for the size itself
    };
    for (const Case& c : cases) {
        // The request is printed only as has_value; the mode printer above shows the mode.
        EXPECT_EQ(window_needs_snap_back(c.mode, c.request, c.w, c.h, frame_w, frame_h), c.snap)
            << c.mode << " request " << c.request.has_value() << " " << c.w << "x" << c.h;
    }
}

// Passes of the presenter in a row, each with the window's size and state as the manager left
// them, and the request the pass makes. The managers' behaviour is the one seen under Xvfb:
// one that maximizes and keeps the state while refusing requests answers with the same size.
TEST(PresentationWindowSize, EachRequestToTheManagerIsMadeOnceNeverInALoop) {
    // One presenter pass: the window size and maximized state it sees, and the request
    // keep_window_size should make.
    struct Pass {
        const char* what;
        int32_t w, h;
        bool maximized;
        SizeAction action;
    };
    const Pass passes[] = {
        {"at the frame's size", 640, 400, false, SizeAction::none},
        {"maximized", 1280, 987, true, SizeAction::leave_maximized},
        {"still maximized: not asked again", 1280, 987, true, SizeAction::none},
        {"the manager kept it and answers again", 1280, 987, true, SizeAction::none},
        {"left maximized, restored", 640, 400, false, SizeAction::none},
        {"maximized a second time", 1280, 987, true, SizeAction::leave_maximized},
        {"left maximized at another size", 800, 600, false, SizeAction::ask_for_frame_size},
        {"the manager refused: same size", 800, 600, false, SizeAction::none},
        {"and again", 800, 600, false, SizeAction::none},
        {"dragged to another size", 900, 700, false, SizeAction::ask_for_frame_size},
        {"dragged on", 910, 710, false, SizeAction::ask_for_frame_size},
        {"granted", 640, 400, false, SizeAction::none},
        {"dragged back to a size asked before", 900, 700, false, SizeAction::ask_for_frame_size},
    };
    // SizeKeeping carries what was already asked from pass to pass, so it is made once before the
    // loop. The expected actions ask once for each newly maximized state or new size, and stay
    // quiet while the manager answers with the same size. Reaching 640 x 400 clears what was
    // asked, so a second maximize asks again and 900 x 700 is asked for again at the end.
    SizeKeeping keeping;
    for (const Pass& pass : passes) {
        EXPECT_EQ(keep_window_size(keeping, pass.w, pass.h, frame_w, frame_h, pass.maximized),
                  pass.action)
            << pass.what;
    }
}

// One press followed by one presentation, with the settings expected after both and what the
// presentation should do to the window.
struct CycleStep {
    FullscreenMode mode;
    std::optional<FullscreenMode> request;
    bool smooth;
    FullscreenAction action;
};

// The round runs window, stretched, stretched smoothed, aspect kept, aspect kept smoothed, and
// back to the window. Only a crossing between window and full screen asks for a change, and the
// window keeps smooth true from the last full screen.
TEST(PresentationFullscreen, FivePressesFromAWindowPassTheFourVariantsAndReturn) {
    // Each press followed by a presentation that takes the request up.
    const CycleStep expected[] = {
        {stretched, no_request, false, FullscreenAction::enter_fullscreen},  // stretched
        {stretched, no_request, true, FullscreenAction::none},  // stretched, smoothed
        {aspect_kept, no_request, false, FullscreenAction::none},  // aspect kept: no freeglut call
        {aspect_kept, no_request, true, FullscreenAction::none},  // aspect kept, smoothed
        {windowed, no_request, true, FullscreenAction::leave_fullscreen},   // window
        {stretched, no_request, false, FullscreenAction::enter_fullscreen},  // and round again
    };
    // The loop starts from default-constructed settings, which the first press takes to stretched
    // without smoothing.
    FullscreenSettings settings;
    int press = 0;
    for (const CycleStep& step : expected) {
        SCOPED_TRACE(++press);
        settings = cycle_fullscreen_settings(settings);
        // As the checks below show, take_fullscreen_request folds the request into mode and clears
        // it. It reports the window change that the crossing needs.
        EXPECT_EQ(take_fullscreen_request(settings), step.action);
        EXPECT_EQ(settings.mode, step.mode);
        EXPECT_EQ(settings.request, step.request);
        EXPECT_EQ(settings.smooth, step.smooth);
    }
}

TEST(PresentationFullscreen, PressesFasterThanPresentationsEndWhereTheyShould) {
    // Until a presentation takes the request, presses build on the request, not the mode.
    FullscreenSettings settings;
    // Two presses with no presentation between them: the second builds on the pending stretched
    // request and turns smoothing on.
    settings = cycle_fullscreen_settings(settings);
    settings = cycle_fullscreen_settings(settings);
    EXPECT_EQ(settings.request, stretched);
    EXPECT_TRUE(settings.smooth);
    // A third press moves the request to aspect kept with smoothing off again.
    settings = cycle_fullscreen_settings(settings);
    EXPECT_EQ(settings.request, aspect_kept);
    EXPECT_FALSE(settings.smooth);

    // Five quick presses from any state of the round come back to it with nothing left to do;
    // a stale request would carry out an earlier press instead. (A window keeps the smoothing of
    // the last full screen, so the round's window state is smooth 1.)
    const FullscreenSettings starts[] = {{windowed, no_request, true},
                                         {stretched, no_request, false},
                                         {stretched, no_request, true},
                                         {aspect_kept, no_request, false},
                                         {aspect_kept, no_request, true}};
    // Five presses make one whole round, so each start must come back to its mode and smoothing
    // with no request left.
    for (const FullscreenSettings& start : starts) {
        FullscreenSettings s = start;
        for (int i = 0; i < 5; ++i) s = cycle_fullscreen_settings(s);
        EXPECT_EQ(s.mode, start.mode) << "from " << start.mode << " smooth " << start.smooth;
        EXPECT_EQ(s.request, no_request) << "from " << start.mode << " smooth " << start.smooth;
        EXPECT_EQ(s.smooth, start.smooth) << "from " << start.mode;
    }
}

// cycle_fullscreen and window_report work on the window's shared state, so the test resets it
// before pressing. The second reset must clear the pending request and leave the mode windowed.
TEST(PresentationFullscreen, WindowCycleKeepsItsStateBetweenPresses) {
    reset_window_state();
    // Three presses with no presentation in between leave the mode untouched and only a pending
    // aspect-kept request.
    for (int i = 0; i < 3; ++i) cycle_fullscreen();
    WindowReport report = window_report();
    EXPECT_EQ(report.fullscreen.mode, windowed);  // nothing presented yet
    EXPECT_EQ(report.fullscreen.request, aspect_kept);
    EXPECT_FALSE(report.fullscreen.smooth);
    reset_window_state();
    report = window_report();
    EXPECT_EQ(report.fullscreen.request, no_request);
    EXPECT_EQ(report.fullscreen.mode, windowed);
}

TEST(PresentationCadence, RedisplayIntervalAndWhenAPassDraws) {
    // 1000 / 60 = 16.7 and 1000 / 30 = 33.3 are cut down to 16 and 33. At 250 a second the period
    // would be 4, which is raised to the floor of 5.
    EXPECT_EQ(redisplay_period_ms(60.0), 16);
    EXPECT_EQ(redisplay_period_ms(30.0), 33);
    EXPECT_EQ(redisplay_period_ms(250.0), 5);
    EXPECT_EQ(redisplay_period_ms(1000.0), 5);  // never quicker than 200 a second

}

// By the case names, the five PresentationState flags are, in order, a new frame, an expose, a
// full-screen change, a reshape and a whole back buffer. A new frame is drawn as just its changed
// rectangle only when it comes alone and the back buffer is whole. Any expose, full-screen change
// or reshape redraws the whole picture.
TEST(PresentationCadence, WhatAPassPutsOnTheScreen) {
    using Step = PresentationStep;
    struct Case {
        const char* name;
        PresentationState state;
        Step step;
    };
    const Case cases[] = {
        {"nothing new: the picture stands", {}, Step::nothing},
        {"nothing new, back buffer whole", {false, false, false, false, true}, Step::nothing},
        {"a new frame, only its change", {true, false, false, false, true}, Step::changed_rectangle},
        {"a new frame, back buffer not whole", {true, false, false, false, false}, Step::whole_picture},
        {"an expose, even with nothing new", {false, true, false, false, true}, Step::whole_picture},
        {"an expose and a new frame", {true, true, false, false, true}, Step::whole_picture},
        {"a full-screen change", {false, false, true, false, true}, Step::whole_picture},
        {"a reshape", {false, false, false, true, true}, Step::whole_picture},
    };
    for (const Case& c : cases) EXPECT_EQ(decide_presentation(c.state), c.step) << c.name;
}

TEST(PresentationCadence, ChangedPixelsCoverTheChangedCellsAndTheirMargin) {
    // The game's page: 80 x 25 cells of 8 x 16 in a 640 x 400 frame.
    auto cells = [](int32_t first_column, int32_t first_row, int32_t last_column, int32_t last_row) {
        return CellRectangle{CellChange::cells, first_column, first_row, last_column, last_row};
    };
    struct Case {
        const char* name;
        CellRectangle changed;
        int32_t margin;
        PixelRect expected;
    };
    // The margin widens each side by its pixels and is clamped to the frame. The countdown's
    // columns 60 to 70 give 480 - 1 = 479 to 71 x 8 - 1 + 1 = 568, and row 1 gives 15 to 32. A
    // whole change covers the frame.
    const Case cases[] = {
        {"one cell", cells(3, 2, 3, 2), 0, {24, 32, 31, 47}},
        {"one cell and the smoothing margin", cells(3, 2, 3, 2), 1, {23, 31, 32, 48}},
        {"the countdown's eleven cells", cells(60, 1, 70, 1), 1, {479, 15, 568, 32}},
        {"the first cell: the margin stays inside", cells(0, 0, 0, 0), 1, {0, 0, 8, 16}},
        {"the last cell: the margin stays inside", cells(79, 24, 79, 24), 1, {631, 383, 639, 399}},
        {"not comparable: the whole frame", {CellChange::whole, 0, 0, 79, 24}, 1, {0, 0, 639, 399}},
    };
    for (const Case& c : cases) {
        const PixelRect r = changed_pixels(c.changed, 80, 16, 640, 400, c.margin);
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.right, c.expected.right) << c.name;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
    }
    // A default CellRectangle gives an empty rectangle, right below left, even with a margin.
    const PixelRect none = changed_pixels(CellRectangle{}, 80, 16, 640, 400, 1);
    EXPECT_LT(none.right, none.left);
}

TEST(PresentationUpload, PaddingRepeatsTheLastColumnAndRowOnce) {
    // Texture sizes round up to a power of two and keep one that already is one, as 512 and 1
    // show.
    EXPECT_EQ(next_power_of_two(640), 1024);
    EXPECT_EQ(next_power_of_two(400), 512);
    EXPECT_EQ(next_power_of_two(512), 512);
    EXPECT_EQ(next_power_of_two(1), 1);

    const std::vector<uint32_t> frame = {1, 2, 3,  //
                                         4, 5, 6};
    // This sentinel marks destination texels the padding must leave alone.
    constexpr uint32_t untouched = 0xDEADBEEFu;
    std::vector<uint32_t> padded(4 * 4, untouched);
    // A 3 x 2 frame goes into a 4 x 4 texture: column 3 copies column 2 and row 2 copies row 1,
    // once each, and row 3 is left as it was.
    pad_frame_pixels(frame.data(), 3, 2, padded.data(), 4, 4);
    const std::vector<uint32_t> expected = {1, 2, 3, 3,  //
                                            4, 5, 6, 6,  //
                                            4, 5, 6, 6,  //
                                            untouched, untouched, untouched, untouched};
    // The whole 16-texel buffer is compared, so a write past the one padding row or column would
    // show.
    EXPECT_EQ(padded, expected);

    // A width that already is a power of two gets no extra column.
    std::vector<uint32_t> rows_only(2 * 4, untouched);
    const std::vector<uint32_t> two_wide = {1, 2, 3, 4, 5, 6};
    // Here the width is 2, already a power of two, so the three rows plus one repeated row fill
    // the 2 x 4 texture exactly.
    pad_frame_pixels(two_wide.data(), 2, 3, rows_only.data(), 2, 4);
    EXPECT_EQ(rows_only, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 5, 6}));
}

}  // namespace
