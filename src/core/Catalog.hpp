#pragma once
// The names the game's parts meet by: stored-setting keys, scenes, object names, tags
// and mixer parameters. Every component spells them from here.

namespace tolvane {

namespace keys {
inline constexpr const char* Score = "Score";                // the run that just ended
inline constexpr const char* Time = "Time";                  // that run's Time text
inline constexpr const char* LossCause = "LossCause";        // why that run ended (LossCause.hpp)
inline constexpr const char* Best = "Best";                  // decimal digits
inline constexpr const char* BestTime = "BestTime";          // the Time text of the best
inline constexpr const char* CameFromTuto = "CameFromTuto";  // 0/1
inline constexpr const char* FirstTime = "FirstTime";        // 1 until a game was started
inline constexpr const char* ForLogIn = "ForLogIn";          // automatic sign-in pending
inline constexpr const char* BackGMusic = "backGMusic";      // 0/1
inline constexpr const char* EffectVolume = "EffectVolume";  // 0..1
inline constexpr const char* ButtonMusic = "ButtonMusic";    // 0..1
inline constexpr const char* Background = "Background";      // "Gray" or "DarkGray"
inline constexpr const char* Username = "Username";
inline constexpr const char* CurrentUser = "currentUser";

// Every stored key with the type the game stores it as: 'i' int, 'f' float, 's' text
// (the letters recordings use). What recordings capture and accept, and their
// fingerprint, come from this table.
struct Stored {
    const char* key;
    char type;
};
inline constexpr Stored all[] = {
    {Score, 'i'},        {Time, 's'},       {LossCause, 'i'}, {Best, 's'},        {BestTime, 's'},
    {CameFromTuto, 'i'}, {FirstTime, 'i'},  {ForLogIn, 'i'},  {BackGMusic, 'i'},  {EffectVolume, 'f'},
    {ButtonMusic, 'f'},  {Background, 's'}, {Username, 's'},  {CurrentUser, 's'},
};
}  // namespace keys

namespace saves {
inline constexpr const char* Best = "Best";  // the cloud save of the best result
}  // namespace saves

namespace scenes {
inline constexpr const char* Intro = "Intro";  // the opening logo; a start with no scene asked opens it
inline constexpr const char* MainMenu = "MainMenu";
inline constexpr const char* ScoreMode = "ScoreMode";
inline constexpr const char* Tutorial = "Tutorial";
inline constexpr const char* LoseScreen = "LoseScreen";
inline constexpr const char* Settings = "Settings";
inline constexpr const char* Credits = "Credits";
}  // namespace scenes

namespace names {
inline constexpr const char* ScreenScaller = "ScreenScaller";
inline constexpr const char* Hoop = "Hoop";
inline constexpr const char* Hoop2 = "Hoop2";  // the scored run's second hoop
inline constexpr const char* Player = "Player";
inline constexpr const char* TimerManager = "timerManager";
inline constexpr const char* TopScreen = "TopScreen";
inline constexpr const char* OhYeah = "OhYeah";
inline constexpr const char* MusicManager = "MusicManager";
inline constexpr const char* BtnSounder = "btnSounder";
inline constexpr const char* StartManager = "startManager";
inline constexpr const char* PlayServicesManager = "PlayServicesManager";
inline constexpr const char* BackGColor = "backGColor";
inline constexpr const char* MiniBackG = "MiniBackG";
inline constexpr const char* Scaler = "Scaler";
inline constexpr const char* Left = "Left";
inline constexpr const char* Stroke = "Stroke";
// The play field and the hoop's hit zones, one spelling in the scored run and the
// tutorial.
inline constexpr const char* RightWall = "RightWall";
inline constexpr const char* LeftWall = "LeftWall";
inline constexpr const char* TopCollider = "TopCollider";
inline constexpr const char* BottomLine = "BottomLine";  // where a sunk hoop turns back
inline constexpr const char* TopLine = "TopLine";        // above it an arrow comes back
inline constexpr const char* SecondPos = "SecondPos";    // the entry point on the left
inline constexpr const char* TouchArea = "backGround";
inline constexpr const char* HoopSlower = "hoopSlower";
inline constexpr const char* HoopCenter = "HoopCenter";
inline constexpr const char* HoopRing = "HoopRing";
// The scored run's pause panel and the credits' roll.
inline constexpr const char* PauseManager = "pauseManager";
inline constexpr const char* Question = "question";
inline constexpr const char* QuestionShadow = "question2";
inline constexpr const char* YesButton = "YesButton";
inline constexpr const char* NoButton = "NoButton";
inline constexpr const char* CreditTexts = "AllCreditTexts";
inline constexpr const char* CreditsMover = "CreditsMover";
// Further parts of one screen each that tests find.
inline constexpr const char* IntroLogo = "IntroLogo";
inline constexpr const char* IntroDoer = "IntroDoer";
inline constexpr const char* ArrowPicture = "ArrowPicture";  // the main menu's
inline constexpr const char* CreditsTop = "CreditsTop";
inline constexpr const char* RunClock = "timer";
inline constexpr const char* BestScore = "bestScore";  // under the run clock
inline constexpr const char* PerfectLabel = "perfectLabel";
inline constexpr const char* Darkener = "darkener";
inline constexpr const char* LoseManager = "LoseManager";
inline constexpr const char* NewBest = "NewBest";
inline constexpr const char* ScoreTime = "ScoreTime";
inline constexpr const char* BestTime = "BestTime";
inline constexpr const char* SettingsManager = "SettingsManager";
inline constexpr const char* SettingsBackG = "settingsBackG";
inline constexpr const char* GrayChoice = "GrayChoice";
inline constexpr const char* DarkGrayChoice = "DarkGrayChoice";
// Controls and texts of the screens, one spelling in every scene; the autoplayer and
// the tests find them by these too.
inline constexpr const char* PauseButton = "PauseButton";
inline constexpr const char* HomeButton = "HomeButton";
inline constexpr const char* RestartButton = "RestartButton";
inline constexpr const char* PlayAgainButton = "PlayAgainButton";
inline constexpr const char* StartButton = "StartButton";
inline constexpr const char* TutorialButton = "TutorialButton";
inline constexpr const char* SettingsButton = "SettingsButton";
inline constexpr const char* CreditsButton = "CreditsButton";
inline constexpr const char* LeaderboardButton = "LeaderboardButton";
inline constexpr const char* AchievementsButton = "AchievementsButton";
inline constexpr const char* DailyButton = "DailyButton";
inline constexpr const char* DailyMark = "DailyMark";
inline constexpr const char* DailyText = "DailyText";
inline constexpr const char* SignInButton = "SignInButton";
inline constexpr const char* SignInNote = "SignInNote";
inline constexpr const char* MusicToggle = "MusicToggle";
inline constexpr const char* ScoreText = "ScoreText";
inline constexpr const char* BestText = "BestText";
inline constexpr const char* GuideText = "GuideText";
inline constexpr const char* LossCauseText = "LossCauseText";
inline constexpr const char* UserStatus = "UserStatus";  // the settings' player and services line
// The colour menu's buttons, in Colour order.
inline constexpr const char* ColourButtons[6] = {"BlackButton",  "BlueButton",   "RedButton",
                                                 "OrangeButton", "PurpleButton", "GreenButton"};
}  // namespace names

namespace tags {
inline constexpr const char* SideHoop = "sideHoop";
inline constexpr const char* SideHoop2 = "sideHoop2";
inline constexpr const char* Bound = "Bound";
inline constexpr const char* HoopSlower = "hoopSlower";
inline constexpr const char* Center = "Center";
inline constexpr const char* Circle = "Circle";
inline constexpr const char* Top = "Top";
inline constexpr const char* MusicPlayer = "MusicPlayer";
inline constexpr const char* Sounder = "Sounder";
}  // namespace tags

namespace mixer {
inline constexpr const char* MusicVol = "musicVol";
inline constexpr const char* BackMusic = "backMusic";
inline constexpr const char* BtnSound = "btnSound";
}  // namespace mixer

}  // namespace tolvane
