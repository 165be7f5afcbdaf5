/*
 * Builds the help screen's explanations in the order they are shown. The texts are fixed except
 * for the posting entry, whose last sentence names the places where the feed can be read, as far
 * as the links are set. The result holds its own strings and no reference to the links, so a
 * changed link shows up only when the list is built again.
 */
#include "screens/help/help_items.h"

namespace sorv {

namespace {

// Where the feed can be read, for the pages that are set: ": <feed> → FEED, or <tag page>".
QString feedPlaces(const HelpLinks& links)
{
    // Collects only the places that are set, so the joining below never leaves a stray separator
    // for a missing one.
    QStringList places;
    // The arrow and FEED tell the reader what to click once on that page, so they belong to this
    // address alone and not to the tag page.
    if (!links.feed.isEmpty())
        places << links.feed.toString() + QStringLiteral(" → FEED");
    if (!links.hashtag.isEmpty())
        places << links.hashtag.toString();
    // The leading colon is part of the result because the sentence it completes has to read well
    // without it. With neither link set the text ends "The tag is the feed."; with the tag page
    // alone it ends "The tag is the feed: <tag page>."; with both, ", or " stands between the two
    // places. The full stop comes from the caller's text.
    return places.isEmpty() ? QString() : QStringLiteral(": ") + places.join(QStringLiteral(", or "));
}

} // namespace

// Each entry is a glyph, a title and a body, in that order, and the vector's order is the order on
// screen. A glyph is no key: ✦ stands for both PAINT and XY MIXER, which is why the controller
// gives each item an id of its own. The texts are plain literals, not tr() strings, so a
// translator installed in the application does not change them.
std::vector<HelpItem> helpItems(const HelpLinks& links)
{
    // Neighbouring literals join with nothing between them, so a piece that ends in mid-sentence
    // has to keep its trailing space or two words run together. Glyphs, arrows and curly quotes
    // are written directly, which needs the source read as UTF-8. Only the posting text goes
    // through arg(), so the percent sign in "33 %" under ZOOM is ordinary text. That single call
    // also leaves any percent sign inside an inserted address alone. The bodies quote button
    // labels, keys and limits, such as 5 minutes for an import, and nothing here checks them
    // against the code that sets them: change both together.
    return {
        {QStringLiteral("●"), QStringLiteral("RECORD"),
         QStringLiteral(
             "Click to capture. Click again to stop. New takes layer onto the same tape — destructive by design, no undo. "
             "Click the waveform first to set a punch-in; recording starts there. Leaving mid-take keeps it — the "
             "library button (the stack, top left) stops the take and saves it before it goes back. Stopping writes "
             "the take to disk — SAVING TAKE and a bar show at the top until it's done. If it can't be written "
             "(usually a full disk) you'll see TAKE NOT SAVED: the take is still in memory, so free up some space and "
             "click RETRY. Leave before it's done and it keeps saving — the tab in the library, or the top of your next "
             "sketch, shows it until it's done, and SAVED means it's on disk. If Sorv closes before a take is written, "
             "that take is gone: TAKE LOST at the top of the sketch, and a tab in the library, say so — click OK to "
             "clear it. Hit ● while the last take is still saving and REC waits for it; hit it again before the mic "
             "is live and nothing was recorded. If another app has the mic, REC won't start — a line at the top of "
             "the canvas says why, with RETRY once it's free. If the audio dies under a rolling take — the audio "
             "server stops, the mic is pulled — REC drops and the take is kept to that point; the line says THE AUDIO "
             "CUT OUT until you click OK. Pick “Start Recording” from Sorv's launcher menu, or run sorv "
             "--start-recording, and Sorv opens a new sketch and starts the take for you — ARMING… (or WAITING FOR "
             "THE MIC…) shows until the mic is live. If another app still has the mic, that same line at the top says "
             "so — click RETRY once it's free: within a few seconds of asking the take still starts on its own; later, "
             "hit ●.")},
        {QStringLiteral("↔"), QStringLiteral("SCRUB"),
         QStringLiteral(
             "Drag the waveform to scrub. Drag height sets speed — top is 2×, middle is 1×, bottom is half. "
             "Release lets the tape coast to a stop.")},
        {QStringLiteral("◆"), QStringLiteral("THE CURSOR"),
         QStringLiteral(
             "The spinning gem on the line is the cursor — the playhead and the punch-in point together; the "
             "line is cut around it and it floats in the gap, level with the lane it's writing in — the row "
             "you're recording into, or where the next take will land. It breathes with your input and spins "
             "faster while you record. When a jump leaves it off-screen, it waits at the edge until the view "
             "catches up. With the desktop's animations off it holds still.")},
        {QStringLiteral("↻"), QStringLiteral("LOOP"),
         QStringLiteral("Wrap playback between the in / out points. Drop them with ⤓ and ⤒. Hit ↻ while recording to "
                        "live-loop on the fly.")},
        {QStringLiteral("✦"), QStringLiteral("PAINT"),
         QStringLiteral("Pick a colour to set the take's identity; in MEADOW the whole field re-tints to it. Click the "
                        "canvas to place the layer at that vertical row.")},
        {QStringLiteral("◐"), QStringLiteral("VIBE"),
         QStringLiteral(
             "Settings → VIBE switches the whole visual language — CALM (the default), HOBB (a two-tone "
             "sonogram, every take laid down like sediment), PELLIMAR (triangles), MEADOW (living grass), "
             "DRIVE (synthwave road) and more. Every view rests in the centre third. In PELLIMAR each "
             "triangle springs up the moment you lay it down — a loud one flashes and throws sparks — a take "
             "you just finished shines once along its length, and a sketch you open pops in left to right. "
             "Turn the desktop's animations off to keep it all still.")},
        {QStringLiteral("効"), QStringLiteral("FX"),
         QStringLiteral(
             "Settings → SOUND → FX opens the chain — two patches (violet A, cyan B) of any LV2 effect "
             "installed on your computer, crossfaded on the XY pad. Effects shape the live input BEFORE it "
             "hits tape, printed permanently into the take — what you record is what they shaped. Click a slot "
             "to load, BYP to bypass, the sliders icon for the plugin's own controls.")},
        {QStringLiteral("聞"), QStringLiteral("MONITOR"),
         QStringLiteral(
             "Hear yourself live through the FX chain and XY mixer. Off by default — on the built-in speaker "
             "it feeds back. Plug in headphones or an interface, then flip the 聞 moon.")},
        {QStringLiteral("✦"), QStringLiteral("XY MIXER"),
         QStringLiteral(
             "Joystick places each take in 2-D space. X = pan (with low-shelf softening at extremes, v1.1). "
             "Y = presence: centre is full volume; top is bright + quiet (highpass); bottom is warm + quieter "
             "(lowpass).")},
        {QStringLiteral("◎"), QStringLiteral("AUDIO SETUP"),
         QStringLiteral(
             "Settings → AUDIO SETTINGS — pick the exact input (the built-in mic or your interface) from the "
             "list, see the buffer size (under JACK or PipeWire the server picks it), and read the round-trip "
             "latency.")},
        {QStringLiteral("⌖"), QStringLiteral("ZOOM"),
         QStringLiteral("Ctrl+wheel over the waveform to zoom in (or pinch the trackpad) — the camera follows the "
                        "cursor, growing in detail. Scroll to pan the scene; Shift+wheel, or scrolling sideways, "
                        "moves around the take; press play or record and the camera follows the cursor again. Zoom "
                        "past 33 % to reveal the micro-biome.")},
        {QStringLiteral("↑"), QStringLiteral("SHARE"),
         QStringLiteral(
             "The share glyph holds every destination: → VINDLE (the take into Vindle's active bank, "
             "normalized), → VIDEO (an mp4 of the canvas painting itself), → #PELLIMAR, and SHARE… to save a "
             "copy, open it with another app, show it in its folder or copy its path. With in / out markers "
             "set, only that slice leaves the app.")},
        {QStringLiteral("映"), QStringLiteral("VIDEO"),
         QStringLiteral(
             "→ VIDEO (or Settings → EXPORT VIDEO): pick UI, MIC and SAVE, then START. The screen records until you "
             "click the red square or 映. A bar shows Sorv cropping the video to its window — then, with SAVE on, SAVING TO "
             "VIDEOS — then the share sheet opens. While your video records or finishes, the library button and the "
             "share glyph wait for it. With SAVE on, a tab says SAVED TO VIDEOS or NOT SAVED; when the Videos folder "
             "won't take it, the tab says why. A clip that isn't in Videos — SAVE off, or the folder refused it — is "
             "kept for that sketch until you share or discard it, even if Sorv closes: cancel the share sheet and "
             "VIDEO READY is still there with SHARE and DISCARD. If a “Start Recording” request swaps in a new sketch "
             "mid-video, the capture stops and finishes on its own — a CROPPING VIDEO tab shows it working, then SAVED "
             "TO VIDEOS, VIDEO KEPT, or VIDEO DIDN'T SAVE; click the tab to get back to that sketch. If the crop fails, "
             "the full-window recording is kept the same way: SHARE UNCROPPED or DISCARD it. If recording isn't "
             "allowed, the export sheet comes back and says why. Starting another video replaces whatever is kept; "
             "deleting the sketch deletes its kept video.")},
        {QStringLiteral("入"), QStringLiteral("IMPORT"),
         QStringLiteral(
             "In the library, FOLDERS → IMPORT FILE brings any audio file in as a new loop; ADD FOLDER keeps a folder "
             "of samples linked — click a file in it to import. CAPTURES are takes from the SorvAU LV2 plug-in "
             "(in Ardour, Carla, jalv …): IMPORT brings one in as it is, however long, and opens it. PELLIMAR shows "
             "the other apps' files: click one to multitrack it — the click copies it in and leaves the shared file alone "
             "(renaming it doesn't touch it either); your takes are what change it, for every app — or right-click (or "
             "press and hold) → Copy as Sorv for a private copy. While any import works, IMPORTING and a bar sit "
             "under the tabs; if one fails, that line names the file. A file import keeps up to 5 minutes (less above 48 kHz — "
             "the tab says how much came in). A PELLIMAR file that fits opens as soon as it's in; anything else raises "
             "the IMPORTED tab — click it to open the loop. If you're in a sketch, or a take is still saving, when it "
             "lands, the tab waits its turn; open the loop yourself and it stands down. A longer file comes in as its "
             "first minutes, and the tab says so. A PELLIMAR file that's too long, or isn't a 16-bit wav, comes in as "
             "your own copy, so the file the other apps share stays whole; click it again and you're back in that "
             "copy.")},
        {QStringLiteral("#"), QStringLiteral("#PELLIMAR"),
         QStringLiteral(
             "Post a take to Bluesky. Sign in with your handle and an APP password (it stays in this computer's "
             "keyring); the drop — the take plus a still of the canvas — is a record in YOUR repo, tagged #pellimar. "
             "Pellimar stores nothing. POST keeps the sheet up while it works — RENDERING, then UPLOADING. Close it "
             "while it's rendering and nothing is sent; once it's uploading it finishes on its own, even if you leave "
             "the sketch — a POSTING tab shows it working. When it lands, the POSTED tab slides in from the right, "
             "wherever you are — click it to open the drop. If it doesn't go, the sheet says why and POST turns into "
             "RETRY; if you'd closed it, a DIDN'T POST tab brings the reason back — click it and you're back in the "
             "sheet. A rejected app password opens sign-in with the reason. Your caption waits with the sketch until "
             "it posts, even if Sorv closes. One post at a time — another sketch's sheet says ANOTHER SKETCH IS "
             "POSTING until it lands. The tag is the feed%1.")
             .arg(feedPlaces(links))},
        {QStringLiteral("♪"), QStringLiteral("MIDI"),
         QStringLiteral("Any controller drives the tape — USB, Bluetooth, or another app on the computer (no network "
                        "sessions: they would let any host start the mic). Out of the box the C1 pad row is the "
                        "transport (REC · PLAY · |< · LOOP · IN · OUT), CC 10 and CC 74 move the XY mixer, and program "
                        "change picks the vibe. Settings → MIDI to LEARN your own map; pair Bluetooth in the desktop's "
                        "settings.")},
        {QStringLiteral("⌨"), QStringLiteral("KEYS"),
         QStringLiteral("In a sketch: Space plays and stops, R records and stops, W goes back to the start. Ctrl+wheel "
                        "zooms the waveform, Shift+wheel moves along it. Ctrl+N makes a new sketch, Ctrl+Q quits, "
                        "Escape closes the top sheet or leaves the name field. Keys never fire while you type a "
                        "name.")},
    };
}

} // namespace sorv
