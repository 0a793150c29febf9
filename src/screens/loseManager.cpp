#include "screens/loseManager.hpp"

#include <string_view>

#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "core/ScoreText.hpp"
#include "core/StoredVolume.hpp"
#include "core/TimeText.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "services/DailyChallenge.hpp"
#include "services/PlayServicesManager.hpp"

namespace tolvane {

namespace {

constexpr const char* kNoBestTime = kZeroTime;
constexpr float kMusicUnderBest = 0.5f;  // the music ducks under the new-best sound

}  // namespace

void loseManager::onStart() {
    tv::Engine& e = engine();
    if (newBest) newBest->setActive(false);
    addClickSound(e, {homeBtn.get(), refreshBtn.get(), dailyTxt ? dailyTxt->object().get<tv::Button>() : nullptr});
    if (audMix)
        audMix->setFloat(mixer::MusicVol, tv::volumeToDecibels(storedVolume(e.store(), keys::EffectVolume, 1.0f)));
    firstTime = 0;
    timm = e.store().getString(keys::Time);
    if (scoreTime) scoreTime->setText(timm);
    const int cause = e.store().getInt(keys::LossCause);
    if (causeTxt)
        causeTxt->setText(cause >= 0 && cause < kLossCauseCount ? causeLines[static_cast<std::size_t>(cause)] : "");
    sound_ = object().getRef<tv::AudioSource>();
    music_ = tv::findPartner<tv::AudioSource>(e, names::MusicManager);
    startDaily();
}

void loseManager::startDaily() {
    // This game's manager: the services server plays many games on one thread.
    services_ = engine().world().findComponent<PlayServicesManager>(names::PlayServicesManager);
    PlayServicesManager* services = services_.get();
    const bool daily = services && services->daily();
    for (tv::Text* t : {dailyTxt.get(), nextTxt.get()})
        if (t) t->object().setActive(daily);
    if (!daily) return;
    if (dailyTxt) dailyTxt->setText("DAILY CHALLENGE");
    // Every attempt is reported, a best or not: the board counts it and keeps the best.
    services->ReportDaily(
        engine().store().getInt(keys::Score),
        [self = object().getRef<loseManager>()](bool ok, std::optional<tv::GameServicesClient::Standing> s) {
            if (!self || !ok || !s || !self->dailyTxt) return;
            self->dailyTxt->setText("TODAY'S RANK " + std::to_string(s->rank));
        });
}

void loseManager::onUpdate() {
    tv::Store& store = engine().store();
    const int score = store.getInt(keys::Score);
    const std::string scoreText = std::to_string(score);
    if (scoreTxt) scoreTxt->setText(scoreText);
    const std::string_view best = store.getStringView(keys::Best, "0");
    const int bestScore = parseScoreText(best).value_or(0);

    if (score < bestScore) {
        if (bestTxt) bestTxt->setText(best);
        if (bestTime) bestTime->setText(store.getStringView(keys::BestTime, kNoBestTime));
    } else if (score > bestScore) {
        if (bestTxt) bestTxt->setText(scoreText);
        if (bestTime) bestTime->setText(timm);
        store.setString(keys::Best, scoreText);
        newBestEffect();
        if (firstTime == 0) {
            // A run of the day's challenge reaches the best scores with its report to
            // the day's board, from its one ticket.
            const bool daily = services_ && services_->daily();
            if (PlayServicesManager* services = PlayServicesManager::Instance.get(); services && !daily)
                services->UpdateLeaderBoard(score);
            ++firstTime;
        }
    } else {
        if (bestTxt) bestTxt->setText(best);
        // Compared by fields, so times past 100 minutes still order correctly.
        const bool shorter = compareTimeTexts(timm, store.getStringView(keys::BestTime, kNoBestTime)) < 0;
        if (shorter && bestScore >= 1) newBestEffect();
        if (bestTime) bestTime->setText(store.getStringView(keys::BestTime, kNoBestTime));
    }

    if (nextTxt && nextTxt->object().activeSelf())
        if (const PlayServicesManager* services = services_.get())
            nextTxt->setText("Next challenge in " + DailyChallenge::countdown(services->dailySecondsLeft()));

    // The music comes back once the new-best sound is over, and at once when a run
    // ended while a wrong Colour had it lowered.
    tv::AudioSource* m = music_.get();
    if ((!sound_ || !sound_->isPlaying()) && m && m->volume == kMusicUnderBest) m->volume = 1.0f;
}

void loseManager::newBestEffect() {
    // The time must be stored along with the effect, or a tie in a shorter time would start it
    // again on the next update.
    engine().store().setString(keys::BestTime, timm);
    if (tv::AudioSource* m = music_.get()) m->volume = kMusicUnderBest;
    if (sound_) sound_->play();
    if (newBest) newBest->setActive(true);
}

void loseManager::Home() {
    tv::Engine& e = engine();
    // The music object is removed only on the way home; PlayAgain leaves it.
    if (tv::ObjectRef m = e.world().find(names::MusicManager)) e.world().destroy(m);
    e.loadScene(scenes::MainMenu);
}

void loseManager::ShowDaily() {
    if (PlayServicesManager* services = services_.get()) services->ShowDailyBoard();
}

void loseManager::PlayAgain() {
    tv::Engine& e = engine();
    e.store().setInt(keys::CameFromTuto, 0);
    e.loadScene(scenes::ScoreMode);
}

}  // namespace tolvane
