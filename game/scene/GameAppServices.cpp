// What the script commands ask of the application's audio, particles and volumes.
#include "engine/graphics/ParticleKestrunAPI.h"
#include "game/scene/GameApp.h"

namespace Vell {

MusicInterface* GameApp::Music() { return GetMusicInterface(); }

ParticleKestrunAPI* GameApp::ParticleApi() { return mParticleAPI; }

void GameApp::ChangeVolume(Volume which, double volume) {
    switch (which) {
        case Volume::Master: SetMasterVolume(volume); break;
        case Volume::Sfx: SetSfxVolume(volume); break;
        case Volume::Music: SetMusicVolume(volume); break;
        case Volume::Ambient: SetAmbientVolume(volume); break;
    }
}

} // namespace Vell
