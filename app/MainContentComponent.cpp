/*
 * The main window's content: it builds the widgets, loads and stores the conversion options, and
 * turns the input list into items for ffmpegHelper's runner when Start is pressed. Runner events
 * write a shared log string under logLock, and a 100 ms timer copies its new end into the log
 * editor, paced by logRefreshPacing. Other widget changes go through post, which runs them under
 * the message manager's lock only while the component still exists. Dropped or chosen files pass
 * through collectDroppedAudioFiles into the input editor. The standalone worker thread is also
 * served here: its converter child is started and killed under workerProcessLock, guarded by
 * workerStopRequested.
 */
#include "app/MainContentComponent.h"

#include "app/DroppedFiles.h"
#include "app/HID_Write_Thread.h"
#include "app/InputListLines.h"
#include "app/OutputLogText.h"
#include "app/OutputNaming.h"
#include "app/ProgressText.h"
#include "app/SettingsFolder.h"
#include "app/WorkerProcessDriver.h"
#include "platform/FileAttributes.h"
#include "platform/NativeFileChooser.h"
#include "platform/TempFolder.h"
#include "runner/ConverterUnpacker.h"

#include <MeltrowResources.h>

#include <optional>
#include <utility>

namespace
{

// The only timer this component runs; timerCallback ignores any other id.
constexpr int logTimerId = 0;
// Bounds one wait on a stop; the destructor repeats its waits until they succeed, so this limits a
// single round, not the whole shutdown.
constexpr int stopTimeoutMs = 2000;

// A log refresh that took t ms is followed by none for logRefreshCostFactor * t ms.
constexpr double logRefreshCostFactor = 40;

const juce::String converterDownloadAddress ("https://ffmpeg.org/download.html");

// Creates a widget, makes it a visible child of parent and gives ownership to the caller; the
// parent only refers to it, so the pointer must be reset before the parent goes, as the destructor
// does.
template <typename WidgetType, typename... Arguments>
std::unique_ptr<WidgetType> makeChild (juce::Component& parent, Arguments&&... arguments)
{
    auto widget = std::make_unique<WidgetType> (std::forward<Arguments> (arguments)...);
    parent.addAndMakeVisible (*widget);
    return widget;
}

// The button text is looked up by key through juce::translate; the colour is set only when given,
// otherwise the look-and-feel's default stays.
std::unique_ptr<juce::TextButton> makeTextButton (juce::Component& parent, juce::Button::Listener& listener,
                                                  const juce::String& key, std::optional<juce::Colour> colour = {})
{
    auto button = makeChild<juce::TextButton> (parent, "new button");
    button->setButtonText (juce::translate (key));
    button->addListener (&listener);

    if (colour.has_value())
        button->setColour (juce::TextButton::buttonColourId, *colour);

    return button;
}

std::unique_ptr<juce::Label> makeLabel (juce::Component& parent, const juce::String& text, float fontHeight,
                                        juce::Justification justification)
{
    auto label = makeChild<juce::Label> (parent, "new label", text);
    label->setFont (juce::Font (fontHeight, juce::Font::plain).withTypefaceStyle ("Regular"));
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return label;
}

// The four switches makeEditor applies, in field order; callers pass brace lists, so { true,
// false, true, false } gives a multi-line, read-only editor with no caret whose Return key adds no
// line.
struct EditorSettings
{
    bool multiLine;
    bool returnKeyStartsNewLine;
    bool readOnly;
    bool caretVisible;
};

std::unique_ptr<ClipboardTextEditor> makeEditor (juce::Component& parent, platform::TextClipboard& clipboard,
                                                 EditorSettings settings)
{
    auto editor = makeChild<ClipboardTextEditor> (parent, "new text editor", clipboard);
    // The second argument turns word wrapping on only for a multi-line editor.
    editor->setMultiLine (settings.multiLine, settings.multiLine);
    editor->setReturnKeyStartsNewLine (settings.returnKeyStartsNewLine);
    editor->setReadOnly (settings.readOnly);
    editor->setScrollbarsShown (true);
    editor->setCaretVisible (settings.caretVisible);
    editor->setPopupMenuEnabled (true);
    editor->setText ({}, true);
    return editor;
}

std::unique_ptr<juce::ComboBox> makeCombo (juce::Component& parent, juce::ComboBox::Listener& listener)
{
    auto combo = makeChild<juce::ComboBox> (parent, "new combo box");
    combo->setEditableText (false);
    combo->setJustificationType (juce::Justification::centredLeft);
    combo->setTextWhenNothingSelected ({});
    combo->setTextWhenNoChoicesAvailable ({});
    combo->addListener (&listener);
    return combo;
}

} // namespace

//==============================================================================
MainContentComponent::MainContentComponent()
    : logRefreshPacing (logRefreshCostFactor), safeThis (this)
{
    // The subfolder is joined with the platform's separator, giving KIV/Meltrow on a system that
    // uses "/".
    initSettingsFolder ("KIV" + juce::String::charToString (juce::File::getSeparatorChar()) + "Meltrow", {});
    // The result is kept so that a failure's reason can be shown once the log editor exists and
    // has its font.
    const auto unpacked = unpackConverterWithReason();

    startButton = makeTextButton (*this, *this, "Start", juce::Colour (0xff5bc4fd));
    logEditor = makeEditor (*this, clipboard, { true, false, true, false });
    inputFilesEditor = makeEditor (*this, clipboard, { true, true, false, true });
    copyLogButton = makeTextButton (*this, *this, "Copy Output Log");
    ffmpegPathEditor = makeEditor (*this, clipboard, { false, false, false, true });
    ffmpegPathButton = makeTextButton (*this, *this, "path for FFMPEG", juce::Colour (0xff5bc4fd));
    // Fixed bounds, set here rather than in resized, as for overrideToggle and addFilesButton:
    // these positions do not follow the window's size.
    ffmpegPathButton->setBounds (16, 59, 120, 24);
    progressLabel = makeLabel (*this, {}, 18.0f, juce::Justification::centredLeft);
    clearInputButton = makeTextButton (*this, *this, "Clear Input Files");
    sampleRateCombo = makeCombo (*this, *this);
    bitDepthCombo = makeCombo (*this, *this);
    sampleRateLabel = makeLabel (*this, juce::translate ("Sample Rate:"), 15.0f, juce::Justification::centredRight);
    bitDepthLabel = makeLabel (*this, juce::translate ("Bit Depth:"), 15.0f, juce::Justification::centredRight);
    bitUnitLabel = makeLabel (*this, juce::translate ("bit"), 15.0f, juce::Justification::centredLeft);
    channelCombo = makeCombo (*this, *this);
    channelLabel = makeLabel (*this, juce::translate ("Channel:"), 15.0f, juce::Justification::centredRight);
    hzUnitLabel = makeLabel (*this, juce::translate ("Hz"), 15.0f, juce::Justification::centredLeft);

    overrideToggle = makeChild<juce::ToggleButton> (*this, "new toggle button");
    overrideToggle->setButtonText (juce::translate ("override exists"));
    overrideToggle->addListener (this);
    overrideToggle->setBounds (520, 8, 128, 24);

    addFilesButton = makeChild<juce::ImageButton> (*this, "new button");
    addFilesButton->addListener (this);
    const auto addImage = juce::ImageCache::getFromMemory (MeltrowResources::track_add_png, MeltrowResources::track_add_pngSize);
    // One image for all three states, drawn at full, 0.8 and 0.6 opacity for normal, hover and
    // pressed.
    addFilesButton->setImages (false, true, true,
                               addImage, 1.0f, juce::Colour (0x00000000),
                               addImage, 0.8f, juce::Colour (0x00000000),
                               addImage, 0.6f, juce::Colour (0x00000000));
    addFilesButton->setBounds (24, 8, 24, 24);

    // Built but hidden: the widgets still exist, and startConversion reads the path editor's text.
    overrideToggle->setVisible (false);
    ffmpegPathButton->setVisible (false);
    ffmpegPathEditor->setVisible (false);

    const auto converter = platform::getConverterFile();
    ffmpegPathEditor->setText (converter.getFullPathName(), true);
    // Missing when unpacking failed, or when it reported success but no file is at the path.
    const auto converterMissing = unpacked.failed() || ! platform::pathExists (converter.getFullPathName());

    if (converterMissing)
        startButton->setEnabled (false);

    loadOptions();
    // From here on runner events reach onRunnerEvent.
    ffmpegHelper.addListener (this);

    logEditor->setFont (juce::Font (18.0f, juce::Font::plain));
    inputFilesEditor->setFont (juce::Font (18.0f, juce::Font::plain));

    // A disabled Start alone would not tell the user why. Only now: text the log editor holds
    // before its font is set keeps the small default font.
    if (converterMissing)
        showConverterMissing (unpacked);

    // setSize calls resized, which places every widget whose bounds follow the window.
    setSize (800, 650);

    inputFilesEditor->setTextToShowWhenEmpty (juce::translate ("you can drag audio file to here"), juce::Colours::grey);
    logEditor->setTextToShowWhenEmpty (juce::translate ("output log"), juce::Colours::grey);

    startTimer (logTimerId, 100);
}

// Order matters: the timer stops so no refresh runs during teardown, options are saved while the
// combos still exist, and the worker and its child are stopped before the worker is waited for, so
// the wait does not last a whole conversion.
MainContentComponent::~MainContentComponent()
{
    stopTimer (logTimerId);
    saveOptions();
    stopConversionAndWorker();
    waitForWorkerToEnd();

    // The runner's events write the log text and post changes: it must be over before the
    // children and the lock go. The stop never forces the thread, so wait until it has ended.
    while (! ffmpegHelper.stopRunner (stopTimeoutMs))
    {
    }

    // Reset by hand while the component and its locks still exist, since the parent never owned
    // them.
    startButton.reset();
    logEditor.reset();
    inputFilesEditor.reset();
    copyLogButton.reset();
    ffmpegPathEditor.reset();
    ffmpegPathButton.reset();
    progressLabel.reset();
    clearInputButton.reset();
    sampleRateCombo.reset();
    bitDepthCombo.reset();
    sampleRateLabel.reset();
    bitDepthLabel.reset();
    bitUnitLabel.reset();
    channelCombo.reset();
    channelLabel.reset();
    hzUnitLabel.reset();
    overrideToggle.reset();
    addFilesButton.reset();
}

//==============================================================================
void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffc6c6c6));
}

void MainContentComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Widgets along the bottom follow the height at h - 40; at the 800 by 650 set in the
    // constructor the log editor is 768 by 301 pixels, while the progress label stays at a fixed
    // height of 568.
    startButton->setBounds (w - 160, h - 40, 144, 24);
    logEditor->setBounds (16, 264, w - 32, h - 349);
    inputFilesEditor->setBounds (16, 40, w - 32, 217);
    copyLogButton->setBounds (16, h - 40, 120, 24);
    ffmpegPathEditor->setBounds (152, 59, w - 168, 24);
    progressLabel->setBounds (16, 568, w - 32, 32);
    clearInputButton->setBounds (w - 144, 8, 120, 24);
    sampleRateCombo->setBounds (224, h - 40, 68, 24);
    bitDepthCombo->setBounds (392, h - 40, 56, 24);
    sampleRateLabel->setBounds (136, h - 40, 88, 24);
    bitDepthLabel->setBounds (320, h - 40, 72, 24);
    bitUnitLabel->setBounds (448, h - 40, 32, 24);
    channelCombo->setBounds (538, h - 40, 78, 24);
    channelLabel->setBounds (482, h - 40, 56, 24);
    hzUnitLabel->setBounds (292, h - 40, 28, 24);
}

void MainContentComponent::comboBoxChanged (juce::ComboBox*)
{
    // A changed choice takes effect at the next Start and is stored at exit.
}

bool MainContentComponent::isConversionRunning() const
{
    // Reports only the helper's runner; a run of the standalone worker is not counted here.
    return ffmpegHelper.isRunning();
}

//==============================================================================
void MainContentComponent::loadOptions()
{
    // The document is loaded before the combos are filled from it.
    optionsDocument.load();
    fillSampleRateCombo();
    fillChannelCombo();
    fillBitDepthCombo();
}

void MainContentComponent::saveOptions()
{
    // Each group's selected position becomes its stored default; getSelectedItemIndex gives -1
    // when nothing is selected.
    optionsDocument.setDefaultPosition ("channel", channelCombo->getSelectedItemIndex());
    optionsDocument.setDefaultPosition ("bit", bitDepthCombo->getSelectedItemIndex());
    optionsDocument.setDefaultPosition ("samplerate", sampleRateCombo->getSelectedItemIndex());
    optionsDocument.save();
}

juce::String MainContentComponent::buildOptionString (juce::String* missingGroup) const
{
    // missingGroup, when given, receives the key of the group without a choice; startConversion
    // takes an empty result to mean that case.
    return optionsDocument.buildOptionString (channelCombo->getSelectedItemIndex(),
                                              bitDepthCombo->getSelectedItemIndex(),
                                              sampleRateCombo->getSelectedItemIndex(),
                                              missingGroup);
}

void MainContentComponent::fillSampleRateCombo() { optionsDocument.fillCombo (*sampleRateCombo, "samplerate", true); }
void MainContentComponent::fillChannelCombo() { optionsDocument.fillCombo (*channelCombo, "channel", true); }
void MainContentComponent::fillBitDepthCombo() { optionsDocument.fillCombo (*bitDepthCombo, "bit", false); }

//==============================================================================
void MainContentComponent::buttonClicked (juce::Button* button)
{
    if (button == startButton.get())
    {
        // One button both starts and stops, depending on whether the runner is busy.
        if (isConversionRunning())
            stopRunnerConversion();
        else
            startConversion();
    }
    else if (button == copyLogButton.get())
    {
        copyLogToClipboard();
    }
    else if (button == ffmpegPathButton.get())
    {
        chooseConverterPath();
    }
    else if (button == clearInputButton.get())
    {
        clearInputList();
    }
    else if (button == overrideToggle.get())
    {
        // Nothing reads the toggle: every output is replaced.
    }
    else if (button == addFilesButton.get())
    {
        addFilesFromChooser();
    }
}

void MainContentComponent::startConversion()
{
    // Steps in order: make sure the converter exists, check the options, reset the run's state,
    // log every line that cannot be converted, queue the files and start the runner.
    if (! platform::pathExists (ffmpegPathEditor->getText()))
    {
        // Something (a cleaner of the temporary folder) took it away since start-up: it is
        // unpacked again, as then. Another instance may be doing the same: each unpacks aside and
        // renames into place, so the converter there is always whole.
        const auto isCarriedConverter = ffmpegPathEditor->getText() == ffmpegHelper.getFfmpegPath();
        // Only the carried converter is unpacked again; a path typed in by hand is left alone and
        // its absence is reported.
        const auto unpacked = isCarriedConverter ? unpackConverterWithReason() : juce::Result::ok();

        if (! isCarriedConverter || unpacked.failed() || ! platform::pathExists (ffmpegPathEditor->getText()))
        {
            showConverterMissing (unpacked);
            return;
        }
    }

    // Checked before anything changes, so that a list without a choice starts nothing.
    juce::String missingGroup;
    const auto optionString = buildOptionString (&missingGroup);

    if (optionString.isEmpty())
    {
        showNothingChosen (missingGroup);
        return;
    }

    // Cleared per run; conversionFinished reads and clears it to decide on the alert.
    someFilesNotConverted = false;
    post ([] (MainContentComponent& component)
          { component.setRunningLook (true); });
    // A replacement, not an append, so the next refresh shows the new run's log from its start.
    setLogText ({}, false);

    // Relative lines are resolved from the program's working folder.
    const auto inputs = readInputListLines (inputFilesEditor->getText(), juce::File::getCurrentWorkingDirectory());
    // Only the part before the first "#" goes to the converter: "A#B" gives "A", and a text
    // without "#" is taken whole.
    const auto outputOptions = optionString.upToFirstOccurrenceOf ("#", false, false);

    // A line that names no file is a file the user asked for and does not get: it is told, and
    // counts as not converted.
    for (auto& line : inputs.notFound)
    {
        setLogText (makeNotFoundLogText (line), true);
        someFilesNotConverted = true;
    }

    // So is a pipe, a socket or a device: the converter would hold the run on it without end.
    for (auto& special : inputs.specialFiles)
    {
        setLogText (makeSpecialFileLogText (special.line, special.kind), true);
        someFilesNotConverted = true;
    }

    for (auto& input : inputs.files)
    {
        // The helper makes the KIV_Wav folder, and fails the item with the system's reason when
        // it cannot.
        ffmpegHelper.addItem (input.getFullPathName(), getOutputFileFor (input).getFullPathName(),
                              {}, outputOptions, "-y", true);
    }

    ffmpegHelper.startRunner();
}

void MainContentComponent::stopRunnerConversion()
{
    // The run ends through "end" as usual, which brings the idle state back.
    startButton->setButtonText (juce::translate ("Stopping"));
    // The button shows "Stopping" until the run's end restores the idle look.
    ffmpegHelper.stopRunner (stopTimeoutMs);
}

void MainContentComponent::showConverterMissing (const juce::Result& unpacked)
{
    auto message = juce::translate ("ffmpeg file is not exists. \nYou can download FFMPEG from:\n" + converterDownloadAddress);

    // The unpack error's reason follows the download hint only when unpacking itself failed.
    if (unpacked.failed())
        message << "\n\n"
                << unpacked.getErrorMessage();

    replaceLogEditorText (message);
}

void MainContentComponent::showNothingChosen (const juce::String& group)
{
    juce::String listName = group;

    // The user sees the label, not the key: "Sample Rate:" loses its trailing ":" and blanks and
    // becomes "Sample Rate"; an unknown key is shown as it is.
    if (auto* label = getLabelOfGroup (group))
        listName = label->getText().trimCharactersAtEnd (": ").trim();

    replaceLogEditorText (juce::translate ("Nothing is chosen in the list") + " \"" + listName + "\". "
                          + juce::translate ("Choose an entry there and press Start again."));
}

void MainContentComponent::replaceLogEditorText (const juce::String& text)
{
    // Nothing listens to the log editor's changes.
    logEditor->setText (text, false);
}

juce::Label* MainContentComponent::getLabelOfGroup (const juce::String& group) const noexcept
{
    if (group == "samplerate")
        return sampleRateLabel.get();

    if (group == "bit")
        return bitDepthLabel.get();

    if (group == "channel")
        return channelLabel.get();

    return nullptr;
}

//==============================================================================
bool MainContentComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    // Drops are refused during a run, while the input editor is disabled.
    return ! isConversionRunning();
}

void MainContentComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Trimmed so that trailing blank lines leave no empty line between old and new paths; paths
    // already listed are skipped.
    const auto currentText = inputFilesEditor->getText().trim();
    const auto addedText = collectDroppedAudioFiles (files, getAudioFileExtensions(), currentText, true);

    inputFilesEditor->setText (currentText.isEmpty() ? addedText : currentText + "\n" + addedText, true);
    inputFilesEditor->moveCaretToEnd();
}

void MainContentComponent::addFilesFromChooser()
{
    const juce::String title ("Choose a preset file to load.");

    // The framework's chooser splits names at ":" and misses LOUD.WAV here; it serves only
    // where the desktop's own chooser is missing.
    auto paths = platform::chooseFilesToOpen (title, getAudioFileExtensions(),
                                              juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    // No value means the desktop's chooser could not be used; the framework's chooser takes over,
    // and a cancel there leaves an empty list.
    if (! paths.has_value())
    {
        juce::FileChooser chooser (title, {}, getAudioFileChooserPattern(), true);
        paths = juce::StringArray();

        if (chooser.browseForMultipleFilesToOpen())
            for (auto& file : chooser.getResults())
                paths->add (file.getFullPathName());
    }

    // Chosen files take the same path as dropped ones, duplicates skipped.
    if (! paths->isEmpty())
        filesDropped (*paths, 0, 0);
}

void MainContentComponent::chooseConverterPath()
{
    juce::FileChooser chooser (juce::translate ("select Path for FFMPEG application"), {},
                               platform::programFileName ("ffmpeg"), true);

    if (chooser.browseForFileToOpen())
        ffmpegPathEditor->setText (chooser.getResult().getFullPathName(), true);
}

void MainContentComponent::copyLogToClipboard()
{
    // The refresh may be waiting (a long log is refreshed less often): copy the log as it is.
    refreshLogEditor();
    // Selecting all and copying takes the whole log; moving the caret afterwards drops the
    // selection.
    logEditor->selectAll();
    logEditor->copySelection();
    logEditor->moveCaretToEnd();
}

void MainContentComponent::clearInputList()
{
    inputFilesEditor->clear();
    inputFilesEditor->repaint();
}

//==============================================================================
void MainContentComponent::onRunnerEvent (juce::String event, const void* data, int size)
{
    // Dispatches on the event's name; names not listed here are ignored.
    if (event == "time" || event == "duration")
    {
        postProgressText (makeConvertingProgressText (ffmpegHelper.getProgress()));
    }
    else if (event == "end item")
    {
        const auto progress = ffmpegHelper.getProgress();
        auto outcome = ItemOutcome::converted;

        if (! progress.converted)
        {
            // An item that did not convert counts as stopped when the runner thread was asked to
            // exit, otherwise as failed.
            outcome = ffmpegHelper.getRunner().threadShouldExit() ? ItemOutcome::stopped : ItemOutcome::failed;
            someFilesNotConverted = true;
        }

        setLogText (makeItemEndLogText (outcome, progress.failureReason), true);
    }
    else if (event == "start")
    {
    }
    else if (event == "start item")
    {
        const auto progress = ffmpegHelper.getProgress();
        postProgressText (makeItemStartProgressText (progress));
        setLogText (makeItemStartLogText (progress), true);
    }
    else if (event == "output exists")
    {
        // The record is read only when the data has exactly a ProgressRecord's size; the
        // not-converted flag is set either way.
        if (data != nullptr && size == (int) sizeof (ProgressRecord))
            setLogText (makeOutputExistsLogText (*static_cast<const ProgressRecord*> (data)), true);

        someFilesNotConverted = true;
    }
    else if (event == "end")
    {
        conversionFinished();
    }
}

// Converted to UTF-8 before the lock so the locked part stays short. A replacement sets
// logBytesTaken back to 0 and marks the editor for a whole replacement, since the old offset no
// longer fits the new text.
void MainContentComponent::setLogText (const juce::String& text, bool append)
{
    const auto bytes = text.toStdString();
    const juce::ScopedLock lock (logLock);

    if (append)
    {
        logText += bytes;
    }
    else
    {
        logText = bytes;
        logTextReplaced = true;
        logBytesTaken = 0;
    }

    logTextChanged = true;
}

void MainContentComponent::timerCallback (int timerID)
{
    if (timerID != logTimerId || ! logTextChanged)
        return;

    const auto started = LogRefreshPacing::now();

    // With the factor 40, a refresh that took 5 ms holds the next one back for 200 ms; changes in
    // between wait, still marked by logTextChanged.
    if (! logRefreshPacing.isDue (started))
        return;

    refreshLogEditor();
    logRefreshPacing.refreshed (started, LogRefreshPacing::now());
}

void MainContentComponent::refreshLogEditor()
{
    if (logEditor == nullptr)
        return;

    // A text written straight into the editor (the converter-missing message) changes its
    // length: the log then replaces it whole. Otherwise only the log's new end is added.
    const auto editorShowsLog = logEditor->getTotalNumChars() == logLengthShown;
    std::string taken;
    bool replaceWhole = false;

    {
        const juce::ScopedLock lock (logLock);

        if (! logTextChanged)
            return;

        logTextChanged = false;
        replaceWhole = std::exchange (logTextReplaced, false) || ! editorShowsLog;
        // Byte offsets into the UTF-8 log; every append is a whole string, so the offset always
        // falls between characters and each byte is shown once.
        taken.assign (logText, replaceWhole ? 0 : logBytesTaken);
        logBytesTaken = logText.size();
    }

    const auto text = juce::String::fromUTF8 (taken.data(), (int) taken.size());
    // Taken only after logLock is released, so a thread writing the log never waits here on the
    // message thread.
    const juce::MessageManagerLock messageManagerLock;

    if (replaceWhole)
    {
        replaceLogEditorText (text);
        // Counted in characters, to match getTotalNumChars on the next refresh.
        logLengthShown = text.length();
    }
    else
    {
        // The editor is read-only to the user; insertTextAtCaret still inserts.
        logEditor->moveCaretToEnd();
        logEditor->insertTextAtCaret (text);
        logLengthShown += text.length();
    }

    logEditor->moveCaretToEnd();
}

// Reached from the runner's "end" event and from the worker at the end of its run; every widget
// change is posted, as either may come from another thread.
void MainContentComponent::conversionFinished()
{
    post ([] (MainContentComponent& component)
          { component.setRunningLook (false); });
    postProgressText (juce::translate ("all done"));
    setLogText (juce::translate ("done_string"), true);

    // The whole log at once when the run ends, whenever the next refresh would have come.
    post ([] (MainContentComponent& component)
          { component.refreshLogEditor(); });

    // exchange shows the alert at most once per run, however many items failed.
    if (someFilesNotConverted.exchange (false))
        post ([] (MainContentComponent& component)
              { component.showNotConvertedAlert(); });
}

void MainContentComponent::postProgressText (const juce::String& text)
{
    post ([text] (MainContentComponent& component)
          { component.showProgressText (text); });
}

void MainContentComponent::post (std::function<void (MainContentComponent&)> change)
{
    // safeThis turns null once the component is deleted, so a change posted by a thread that
    // outlives it does nothing; the lock is taken because the widgets belong to the message
    // thread.
    auto guardedChange = [target = safeThis, change = std::move (change)]()
    {
        const juce::MessageManagerLock lock;

        if (auto* component = target.getComponent())
            change (*component);
    };

    postedChanges.post (std::move (guardedChange));
}

void MainContentComponent::showProgressText (const juce::String& text)
{
    // The widgets may already have been reset by the destructor when a posted change runs.
    if (progressLabel != nullptr)
        progressLabel->setText (text, juce::dontSendNotification);
}

void MainContentComponent::setRunningLook (bool running)
{
    if (startButton == nullptr)
        return;

    ffmpegPathEditor->setEnabled (! running);
    ffmpegPathButton->setEnabled (! running);
    startButton->setButtonText (juce::translate (running ? "Stop" : "Start"));
    inputFilesEditor->setEnabled (! running);
    clearInputButton->setEnabled (! running);
}

void MainContentComponent::showNotConvertedAlert()
{
    // Native alert windows are switched on for the look-and-feel before the box is shown.
    getLookAndFeel().setUsingNativeAlertWindows (true);
    juce::AlertWindow::showMessageBoxAsync (juce::AlertWindow::WarningIcon, juce::translate ("attention"),
                                            juce::translate ("file_not_converted"), {}, nullptr, nullptr);
}

void MainContentComponent::appendLogText (const juce::String& text)
{
    if (logEditor == nullptr)
        return;

    // Writes the editor directly, outside logText; the editor's length then differs from
    // logLengthShown, so the next log refresh replaces this text with the log.
    logEditor->setText (logEditor->getText() + "\n" + text, false);
    logEditor->moveCaretToEnd();
}

void MainContentComponent::clearLogEditor()
{
    if (logEditor != nullptr)
        logEditor->clear();
}

void MainContentComponent::postLogText (const juce::String& text)
{
    post ([text] (MainContentComponent& component)
          { component.appendLogText (text); });
}

void MainContentComponent::postClearLog()
{
    post ([] (MainContentComponent& component)
          { component.clearLogEditor(); });
}

void MainContentComponent::postNotConvertedAlert()
{
    post ([] (MainContentComponent& component)
          { component.showNotConvertedAlert(); });
}

//==============================================================================
bool MainContentComponent::startWorkerProcess (const juce::String& commandLine, const juce::StringArray& arguments)
{
    auto argumentList = arguments;

    if (argumentList.isEmpty())
    {
        // With no argument list, the command line is split with quoted parts kept together, and
        // the quotes are then stripped.
        argumentList = juce::StringArray::fromTokens (commandLine, true);

        for (auto& argument : argumentList)
            argument = argument.unquoted();
    }

    // The same lock stopConversion kills under: a stop whose flag was set before this point is
    // refused here, and one that comes after it finds the child started and kills it.
    const juce::ScopedLock sl (workerProcessLock);

    if (workerStopRequested)
        return false;

    return workerProcess.start (argumentList);
}

bool MainContentComponent::runWorkerProcess (const juce::String& inputPath, int index, int total)
{
    // The driver writes to the log editor itself and sends progress through postProgressText.
    WorkerProcessDriver driver (workerProcess, workerStopRequested, *logEditor,
                                [this] (const juce::String& text)
                                { postProgressText (text); });
    return driver.run (inputPath, index, total);
}

void MainContentComponent::stopConversion()
{
    // Set before the lock is taken, so a start waiting for the lock sees it and refuses.
    workerStopRequested = true;

    const juce::ScopedLock sl (workerProcessLock);
    workerProcess.kill();
}

void MainContentComponent::stopConversionAndWorker()
{
    // The worker's own request first: it looks at it after clearing ours and before starting
    // its next child, so no start slips in behind this stop.
    conversionWorker.stopRequested = true;
    stopConversion();
}

void MainContentComponent::waitForWorkerToEnd()
{
    // Only a worker that this component owns is waited for.
    if (conversionWorker.owner != this)
        return;

    // Its waits for the message thread give up once it is asked to exit. It is never killed:
    // a killed thread leaves its locks held.
    conversionWorker.signalThreadShouldExit();

    // Repeated until the thread has ended, since each wait gives up after stopTimeoutMs.
    while (! conversionWorker.waitForThreadToExit (stopTimeoutMs))
    {
    }

    // Cleared only after the thread has ended, as run calls on owner until its last line.
    conversionWorker.owner = nullptr;
}
