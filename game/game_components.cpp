/*
 * Makes the game's component classes known to the engine's registry, so that scenes and levels can
 * name them in their data. A single pass does it: the framework and the body models register
 * through functions of their own, then the game's classes follow one by one. Each class is handed
 * over as a template argument with no name beside it, so the headers above must supply the type.
 * Nothing is returned or kept here; the registry holds the result. A new component class needs
 * both its include and its line in the list before data naming it is loaded.
 */
#include "game/game_components.h"

#include "engine/resources/component_registry.h"
#include "framework/framework_components.h"
#include "game/bodies/builders/body_models.h"
#include "game/bodies/gigi_body_behaviour.h"
#include "game/bodies/ik_swap_behaviour.h"
#include "game/bodies/ken_body_behaviour.h"
#include "game/bodies/poly_ik.h"
#include "game/characters/character_controller.h"
#include "game/characters/character_holder_controller.h"
#include "game/characters/character_spawner.h"
#include "game/characters/enemy_controller.h"
#include "game/characters/match_controller.h"
#include "game/characters/player_controller.h"
#include "game/characters/size_badge.h"
#include "game/debug/fake_cursor.h"
#include "game/feedback/game_haptics.h"
#include "game/feedback/game_sounds.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/follow_shot_framing.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/jump_hint.h"
#include "game/flow/shot_clearance.h"
#include "game/flow/skybox_camera.h"
#include "game/flow/start_shot_framing.h"
#include "game/hud/action_feedback.h"
#include "game/hud/currency_element.h"
#include "game/hud/enemies_left_element.h"
#include "game/hud/floating_text_behaviour.h"
#include "game/hud/offscreen_arrows.h"
#include "game/input/camera_controller.h"
#include "game/input/camera_target.h"
#include "game/input/input_controller.h"
#include "game/input/tutorial_base.h"
#include "game/input/tutorial_controller.h"
#include "game/level_objects/barrier_behaviour.h"
#include "game/level_objects/base_interactable_behaviour.h"
#include "game/level_objects/collectables.h"
#include "game/level_objects/collision_detector.h"
#include "game/level_objects/color_set_changer.h"
#include "game/level_objects/plates_ball_behaviour.h"
#include "game/level_objects/spawn_controller.h"
#include "game/level_objects/spawn_point_behaviour.h"
#include "game/ui/common_overlays.h"
#include "game/ui/confetti_behaviour.h"
#include "game/ui/country_flags_container.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/idfa_authorization_overlay.h"
#include "game/ui/in_game_panel.h"
#include "game/ui/indicator_behaviour.h"
#include "game/ui/kes_button.h"
#include "game/ui/landscape_layout.h"
#include "game/ui/leaderboard_database.h"
#include "game/ui/league_table_element.h"
#include "game/ui/loading_panel.h"
#include "game/ui/moving_coin_animator.h"
#include "game/ui/success_words_element.h"
#include "plugins/pool/orv_object_pool_manager.h"

namespace Game::Scripts {

// The list has no conditions, so it doesn't depend on which scene comes next. Dropping a line can
// leave code that compiles and data that no longer finds its class, so check the data files before
// removing one.
void RegisterGameComponents() {
    using engine::ComponentRegistry;
    // The framework keeps its own list behind this call: a class added there belongs in that
    // function, not among the game's lines below.
    KestroUtils::RegisterFrameworkComponents();
    Bodies::RegisterBodyModels();

    ComponentRegistry::Register<Feedback::GameSounds>();
    ComponentRegistry::Register<Feedback::GameHaptics>();
    ComponentRegistry::Register<Controllers::GameController>();
    ComponentRegistry::Register<Controllers::InGameController>();
    // MatchStarted and MatchEnded are static events, so ActionFeedback can subscribe before a
    // match object exists and look the match up only when it needs the player.
    ComponentRegistry::Register<Controllers::MatchController>();
    ComponentRegistry::Register<Controllers::TutorialController>();
    ComponentRegistry::Register<Controllers::CameraController>();
    ComponentRegistry::Register<Behaviours::FollowShotFraming>();
    // Moves the transform of its own object, so it belongs on the shot itself. With the default
    // reach of 4 m ahead, a player 10 m beyond the point looked at slides the shot by 6 m; one 3 m
    // beyond leaves it where it was configured.
    ComponentRegistry::Register<Behaviours::StartShotFraming>();
    // Takes the virtual camera from its own object in Awake, so data must put both on the same
    // object; without one it finds no target and fades nothing.
    ComponentRegistry::Register<Behaviours::ShotClearance>();
    ComponentRegistry::Register<UI::EnemiesLeftElement>();
    ComponentRegistry::Register<UI::OffscreenArrows>();
    ComponentRegistry::Register<Characters::SizeBadge>();
    ComponentRegistry::Register<Behaviours::JumpHint>();
    // Its data may leave out the crumbs, the stars or the ripple: the code tests each reference
    // before use and skips that effect alone.
    ComponentRegistry::Register<UI::ActionFeedback>();
    ComponentRegistry::Register<Controllers::CameraTarget>();
    ComponentRegistry::Register<Controllers::InputController>();
    ComponentRegistry::Register<Behaviours::BumpaLevelBehaviour>();
    ComponentRegistry::Register<Behaviours::CrossfadeBehaviour>();
    // Needs the engine's camera on the same object, and does nothing in its late update without
    // one. The in-game controller is looked up in the scene, so it can sit elsewhere or be absent.
    ComponentRegistry::Register<Behaviours::SkyboxCamera>();
    // Register sees just the type it is given, so the player and enemy controllers need their own
    // lines beside this one.
    ComponentRegistry::Register<Characters::CharacterController>();
    ComponentRegistry::Register<Characters::PlayerController>();
    ComponentRegistry::Register<Characters::EnemyController>();
    ComponentRegistry::Register<LevelObjects::CollisionDetector>();
    ComponentRegistry::Register<Bodies::GigiBodyBehaviour>();
    ComponentRegistry::Register<Bodies::KenBodyBehaviour>();
    ComponentRegistry::Register<Bodies::PolyIk>();
    ComponentRegistry::Register<Bodies::IkSwapBehaviour>();
    ComponentRegistry::Register<Characters::CharacterSpawner>();
    ComponentRegistry::Register<Characters::CharacterHolderController>();
    ComponentRegistry::Register<LevelObjects::SpawnPointBehaviour>();
    // The item classes are registered singly too; a new kind of item with a class of its own is
    // unknown to level data until it has a line here.
    ComponentRegistry::Register<LevelObjects::HamburgerBehaviour>();
    ComponentRegistry::Register<LevelObjects::PizzaBehaviour>();
    ComponentRegistry::Register<LevelObjects::BroccoliBehaviour>();
    ComponentRegistry::Register<LevelObjects::CarrotBehaviour>();
    ComponentRegistry::Register<LevelObjects::WallBehaviour>();
    ComponentRegistry::Register<LevelObjects::PlatesBallBehaviour>();
    ComponentRegistry::Register<LevelObjects::BarrierBehaviour>();
    ComponentRegistry::Register<LevelObjects::ColorSetChanger>();
    ComponentRegistry::Register<LevelObjects::SpawnController>();
    ComponentRegistry::Register<UI::LoadingPanel>();
    ComponentRegistry::Register<UI::InGamePanel>();
    ComponentRegistry::Register<UI::LandscapeLayout>();
    ComponentRegistry::Register<UI::GameOverPanel>();
    ComponentRegistry::Register<UI::RewardedButtonBehaviour>();
    ComponentRegistry::Register<UI::CurrencyElement>();
    ComponentRegistry::Register<UI::MovingCoinAnimator>();
    namespace Common = KestroTemplates::UI::Common::Scripts;
    namespace Ad = KestroTemplates::UI::Ad::Scripts;
    // The two aliases above live only inside this function. Common shortens the next six lines and
    // Ad the two after them; the types are registered under their full identity all the same.
    ComponentRegistry::Register<Common::KesButton>();
    ComponentRegistry::Register<Common::NoInternetOverlay>();
    ComponentRegistry::Register<Common::LoadingOverlay>();
    ComponentRegistry::Register<Common::ConsentOverlay>();
    ComponentRegistry::Register<Common::UpdateRequiredPopup>();
    ComponentRegistry::Register<Common::IDFAAuthorizationOverlay>();
    ComponentRegistry::Register<Ad::AdsNotReadyOverlay>();
    ComponentRegistry::Register<Ad::AdUiController>();
    ComponentRegistry::Register<UI::ConfettiBehaviour>();
    ComponentRegistry::Register<Models::Leaderboards::CountryFlagsContainer>();
    ComponentRegistry::Register<CpiTemplate::KestroFakeLeaderboard::Scripts::LeaderboardDatabase>();
    ComponentRegistry::Register<CpiTemplate::KestroFakeLeaderboard::Scripts::LeagueTableElement>();
    ComponentRegistry::Register<Utilities::FakeCursor>();
    ComponentRegistry::Register<UI::SuccessWordsElement>();
    ComponentRegistry::Register<UI::FloatingTextBehaviour>();
    ComponentRegistry::Register<UI::IndicatorBehaviour>();
    ComponentRegistry::Register<UI::PulseBehaviour>();
    ComponentRegistry::Register<Tutorials::TapTutorial>();
    ComponentRegistry::Register<Tutorials::HoldTutorial>();
    ComponentRegistry::Register<Tutorials::DragTutorial>();
    // The pool manager comes from a plugin but is registered directly, like the game's own
    // classes.
    ComponentRegistry::Register<Plugins::OrvObjectPool::OrvObjectPoolManager>();
}

}  // namespace Game::Scripts
