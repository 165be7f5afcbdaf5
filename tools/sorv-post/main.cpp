// sorv-post: the social engine from the command line.
//
//   sorv-post sign-in --handle ann.bsky.social      (app password on standard input)
//   sorv-post post --media idea.m4a --image card.png --text-file caption.txt
//   sorv-post sign-out
//
// Endpoints come from the app's settings; --api, --plc and --allow-http override them for this
// run only (for a local test server). The password is read from standard input, never from the
// command line, where other users could see it.
#include "social/qx_social_client.h"
#include "social/qx_social_config.h"
#include "social/qx_social_credentials.h"
#include "social/qx_social_drop.h"
#include "social/qx_social_jpeg.h"
#include "social/qx_social_richtext.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

using namespace sorv;

namespace {

// Reads one line from standard input, without its line ending. At a terminal the echo is off while
// the user types; piped input needs neither prompt nor terminal settings.
QString readPassword()
{
    const bool tty = ::isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        // The prompt goes to standard error, so standard output carries only results.
        std::fprintf(stderr, "app password: ");
        ::tcgetattr(STDIN_FILENO, &saved);
        // Changing a copy clears the echo flag alone and keeps the saved settings intact for
        // restoring.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's Enter wasn't echoed, so the line is ended here.
        std::fprintf(stderr, "\n");
    }
    return line;
}

// Returns the exit status 1, so a caller can report and leave with one `return fail(...)`. Wrong
// usage exits with 2 instead, through showHelp.
int fail(const QString& text)
{
    std::fprintf(stderr, "sorv-post: %s\n", qPrintable(text));
    return 1;
}

} // namespace

// Parses the options, applies overrides for this run, then carries out one command. Sign-in,
// sign-out and whoami return early; what follows them builds a drop, checks its files and posts
// it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Qt derives its default settings and data locations from these two names, so they are set
    // before the social engine is first called.
    QCoreApplication::setOrganizationName("Sorv");
    QCoreApplication::setApplicationName("Sorv");

    QCommandLineParser parser;
    parser.setApplicationDescription("Signs in to Bluesky and posts a drop, as the app does.");
    parser.addHelpOption();
    parser.addPositionalArgument("command", "sign-in, sign-out, post or whoami");
    const QCommandLineOption handle("handle", "The account's handle (sign-in).", "handle");
    const QCommandLineOption media("media", "The main media file.", "file");
    const QCommandLineOption preview("preview", "A JPEG for the link card, under 1 MB.", "file");
    const QCommandLineOption image("image", "Any image, fitted into a JPEG preview.", "file");
    const QCommandLineOption text("text", "The caption.", "text");
    const QCommandLineOption textFile("text-file", "A file holding the caption (UTF-8).", "file");
    const QCommandLineOption kind("kind", "audio, image, video, stereo, depth or model.", "kind", "audio");
    const QCommandLineOption appName("app", "The posting app's name.", "name", "Sorv");
    const QCommandLineOption duration("duration-ms", "The media's duration.", "ms");
    const QCommandLineOption api("api", "Public API base for handle resolution (this run only).", "url");
    const QCommandLineOption plc("plc", "DID PLC directory base (this run only).", "url");
    const QCommandLineOption allowHttp("allow-http", "Allow plain http, for a local test server only.");
    parser.addOptions({handle, media, preview, image, text, textFile, kind, appName, duration, api, plc, allowHttp});
    // Handles --help and unknown options itself, ending the process.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.size() != 1)
        parser.showHelp(2);
    if (parser.isSet(api) || parser.isSet(plc) || parser.isSet(allowHttp)) {
        // Starting from the current configuration keeps the fields that aren't overridden. Plain
        // http is the exception: it follows the flag whenever any of the three is given, so --api
        // alone turns it off.
        QXSocial::Config c = QXSocial::config();
        if (parser.isSet(api))
            c.publicApiBase = parser.value(api);
        if (parser.isSet(plc))
            c.plcDirectoryBase = parser.value(plc);
        c.allowPlainHttp = parser.isSet(allowHttp);
        QXSocial::setConfigOverride(c);
    }

    // A Failure thrown by the engine during any command ends up in the handler below, as a message
    // and exit status 1.
    try {
        const QString command = args.first();
        if (command == "sign-in") {
            // Checked before the password is read, so nobody types one for a command that can't go
            // on.
            if (!parser.isSet(handle))
                return fail("sign-in needs --handle");
            QXSocial::signIn(parser.value(handle), readPassword());
            std::printf("signed in as %s\n", qPrintable(QXSocial::printableText(*QXSocial::savedHandle())));
            return 0;
        }
        if (command == "sign-out") {
            QXSocial::signOut();
            return 0;
        }
        if (command == "whoami") {
            const auto h = QXSocial::savedHandle();
            std::printf("%s\n", h ? qPrintable(QXSocial::printableText(*h)) : "not signed in");
            // The exit status tells a script whether an account is saved, without reading the
            // text.
            return h ? 0 : 1;
        }
        // showHelp doesn't return, so only `post` gets past this line.
        if (command != "post")
            parser.showHelp(2);

        QXSocial::Drop drop;
        // Without --kind the option's default, audio, is parsed here.
        const auto k = QXSocial::kindFromRaw(parser.value(kind));
        if (!k)
            return fail("unknown kind " + parser.value(kind));
        drop.kind = *k;
        drop.app = parser.value(appName);
        // --text-file wins when both caption options are given; with neither, the caption is
        // empty.
        if (parser.isSet(textFile)) {
            QFile f(parser.value(textFile));
            if (!f.open(QIODevice::ReadOnly))
                return fail("cannot read " + f.fileName());
            drop.text = QString::fromUtf8(f.readAll());
        } else {
            drop.text = parser.value(text);
        }
        if (parser.isSet(media))
            drop.media = parser.value(media);
        if (parser.isSet(duration))
            drop.durationMs = parser.value(duration).toLongLong();

        // Declared outside the branch because the preview made in it must still exist when the
        // drop is posted. The folder is removed when this scope ends, by return or by exception.
        QTemporaryDir work;
        // --image wins over --preview, and only --image sets the aspect.
        if (parser.isSet(image)) {
            const QImage picture(parser.value(image));
            if (picture.isNull())
                return fail("cannot read the image " + parser.value(image));
            // The limit of 950'000 stays under the 1 MB named in the help for --preview. A picture
            // that doesn't fit costs the drop its preview, not the post.
            drop.preview = QXSocial::fitJPEG(picture, work.filePath("preview.jpg"), 950'000);
            if (!drop.preview)
                std::fprintf(stderr, "sorv-post: the image did not fit a preview; posting without\n");
            // Taken from the picture as loaded, not from the fitted JPEG, so it is set even when
            // no preview was made.
            drop.aspect = QSizeF(picture.deviceIndependentSize());
        } else if (parser.isSet(preview)) {
            drop.preview = parser.value(preview);
        }

        // Every file named here must be there to post: a drop without its media is not what was asked for.
        if (const auto unreadable = QXSocial::firstUnreadableFile(drop))
            return fail("cannot read " + unreadable->path + " (" + unreadable->reason + ")");
        const QXSocial::Posted posted = QXSocial::post(drop);
        // What the server sent back reaches the terminal without its control characters.
        const auto shown = [](const QString& text) { return QXSocial::printableText(text).toLocal8Bit(); };
        // The byte arrays returned by `shown` are temporaries that live until printf returns,
        // which keeps the constData pointers valid during the call.
        std::printf("drop: %s\npost: %s\npage: %s\nweb:  %s\n", shown(posted.dropURI).constData(),
                    shown(posted.postURI).constData(), shown(posted.dropPageURL()).constData(),
                    shown(posted.postWebURL()).constData());
        return 0;
    } catch (const QXSocial::Failure& f) {
        return fail(f.errorDescription());
    }
}
