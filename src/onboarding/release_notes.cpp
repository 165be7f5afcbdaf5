// Written by scripts/onboarding-texts; change the texts there, not here.
#include "onboarding/release_notes.h"

namespace sorv {

using Kind = QXWhatsNew::Item::Kind;

// The list is a function-local static, so it is built when this is first called and not at program
// start; C++ makes that first build happen once even if two threads arrive together, the second
// waiting for the first. Later calls only hand back the same vector. Because it is const and
// shared, a caller that wants to filter, regroup or shorten the notes has to work on its own copy.
// Code that runs during static destruction must not call this, since the vector may already be
// gone by then.
const std::vector<QXWhatsNew::Release>& releaseNotes()
{
    // Each release gives its version, its month in capitals, its title, its items, and last a
    // short caption ending in an arrow. The vector keeps the order written here, and no code in
    // this function sorts by version or date, so a new release belongs at the top: 1.3.0 stands
    // before 1.2.1, and 1.2.1 before 1.2.0. Items also keep their order and are not grouped by
    // kind: 1.3.0 goes from new_ to fixed to better and later back to new_, so a reader that wants
    // one block per kind must gather them itself. QStringLiteral lays the text out as UTF-16 at
    // compile time, so the arrows, dashes and curly quotes need the source read as UTF-8.
    static const std::vector<QXWhatsNew::Release> releases{
        QXWhatsNew::release(QStringLiteral("1.3.0"), QStringLiteral("SEPT 2026"), QStringLiteral("the controller update"),
                            {
                                {Kind::new_, QStringLiteral("MIDI in — usb, bluetooth, other apps (no network sessions). the C1 pad row is the transport, knobs drive the XY mixer, program change picks the vibe")},
                                {Kind::new_, QStringLiteral("MIDI LEARN in settings — arm a control, hit the pad")},
                                {Kind::new_, QStringLiteral("→ #PELLIMAR replaces → WALL: post a take to bluesky, from your own repo — the sheet shows it working, a tab says POSTED or DIDN'T POST wherever you are (leave the sketch, it still lands), and your caption waits with the sketch")},
                                {Kind::new_, QStringLiteral("TRAINING — little checklists that tick themselves as you actually do the things")},
                                {Kind::new_, QStringLiteral("triangle density — dense / normal / sparse, in settings → VIEW")},
                                {Kind::fixed, QStringLiteral("the input picker in audio settings commits your choice again")},
                                {Kind::fixed, QStringLiteral("every pane in sorv closes — X at the top right, esc, or click off settings")},
                                {Kind::better, QStringLiteral("zen mode: the play row sits right at the bottom")},
                                {Kind::better, QStringLiteral("the way back to the library is the library icon now — the same stack as hobb")},
                                {Kind::fixed, QStringLiteral("every take draws at the same density — old sketches were coming out ten times sparser than new ones")},
                                {Kind::fixed, QStringLiteral("the ⋯ button no longer crashes sorv — settings open in a well over the canvas in a wide window")},
                                {Kind::fixed, QStringLiteral("long audio files import instead of crashing — the first 5 minutes come in, streamed, with a bar that names the file (and says which one failed); clicking or renaming a PELLIMAR loop never rewrites the shared file — only your takes do — and a file that's long or not a 16-bit wav comes in as your own copy")},
                                {Kind::fixed, QStringLiteral("the SAVED tab shows whenever you leave a sketch you recorded in — and TASK NODE tabs ride on the settings pane instead of hiding behind it")},
                                {Kind::fixed, QStringLiteral("backing out while recording keeps the take instead of throwing it away — the SAVED tab slides in to say so")},
                                {Kind::fixed, QStringLiteral("“start a sorv recording” records now — the launcher's Start Recording action opens a new sketch and starts the take the moment the mic is live")},
                                {Kind::fixed, QStringLiteral("leaving a sketch mid video capture stops the capture cleanly — it finishes on its own: the clip lands in videos when SAVE is on, and is kept for that sketch when it isn't")},
                                {Kind::fixed, QStringLiteral("record no longer lights up when another app has the mic — a line at the top of the canvas says why, with RETRY")},
                                {Kind::fixed, QStringLiteral("if the audio dies mid-take, REC drops and the take is kept to that point — the line at the top says so, instead of a frozen clock over a dead take")},
                                {Kind::fixed, QStringLiteral("stopping a take shows SAVING TAKE while it writes, and says TAKE NOT SAVED · RETRY if it can't — the take stays in memory instead of quietly vanishing")},
                                {Kind::fixed, QStringLiteral("SAVED means on disk — the tab waits for that sketch's own write; a take sorv closed on before it was written says TAKE LOST instead of sitting in the library as if it were there; REC pressed and stopped before the mic was live records nothing, not a copy of the last take")},
                                {Kind::fixed, QStringLiteral("sharing or posting while you record sends the take you just laid down, not the version from before it")},
                                {Kind::new_, QStringLiteral("the cursor is the gem — it floats in a cut in the line, level with the lane it writes in, breathes with your input, spins faster while you record, and dithers in when a sketch opens")},
                                {Kind::new_, QStringLiteral("the waves pop — every new leaf springs up with a little overshoot, flashes at its tip and throws sparks, a sketch opens as a wave, and a finished take ripples once left to right")},
                                {Kind::fixed, QStringLiteral("→ VIDEO shows a bar while it crops, and says why when it fails or screen recording isn't allowed")},
                                {Kind::fixed, QStringLiteral("if a video's crop fails, you keep the full-screen recording — share it uncropped, even after sorv closes. a clip that isn't in videos is kept the same way until a share goes through or you discard it")},
                                {Kind::fixed, QStringLiteral("SAVE to videos says SAVING TO VIDEOS while it works, then tells you it worked, or that the folder won't take it — even if you'd already left the sketch")},
                            },
                            QStringLiteral(""), QStringLiteral("WATCH →")),
        QXWhatsNew::release(QStringLiteral("1.2.1"), QStringLiteral("SEPT 2026"), QStringLiteral("the linux update"),
                            {
                                {Kind::new_, QStringLiteral("sorv runs on linux now — free, open source, same app")},
                                {Kind::new_, QStringLiteral("shift+wheel or a sideways scroll moves you along the take, ctrl+wheel (or pinch the trackpad) to zoom")},
                                {Kind::new_, QStringLiteral("play, record, or |< and the camera follows the cursor again")},
                                {Kind::better, QStringLiteral("CALM: every row eases in at its start and out at its end")},
                            },
                            QStringLiteral(""), QStringLiteral("THE LINUX BUILD →")),
        QXWhatsNew::release(QStringLiteral("1.2.0"), QStringLiteral("SEPT 2026"), QStringLiteral("the flow update"),
                            {
                                {Kind::new_, QStringLiteral("open the app — you're in your last sketch")},
                                {Kind::new_, QStringLiteral("the view follows you while you record")},
                                {Kind::new_, QStringLiteral("click anywhere WHILE recording and keep going")},
                                {Kind::new_, QStringLiteral("a sonogram strip under the canvas — drag it, mark it, loop it")},
                                {Kind::new_, QStringLiteral("in / out markers — exports respect them")},
                                {Kind::new_, QStringLiteral("host your LV2 effects on an XY pad — violet A, cyan B")},
                                {Kind::new_, QStringLiteral("HOBB: a gold-and-blue sonogram look, every take laid down like sediment")},
                                {Kind::better, QStringLiteral("recording survives phone calls and headphone swaps")},
                            },
                            QStringLiteral(""), QStringLiteral("WATCH →")),
    };
    // This returns a reference to the static, not a copy, so it stays valid after the call and the
    // address is the same each time. A caller that writes plain auto instead of const auto& copies
    // the vector.
    return releases;
}

} // namespace sorv
