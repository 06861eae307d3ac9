/*
 * Turns a table of attribute values into the XML text of a particle effect. A test takes a default
 * EmitterSpec, overwrites the entries it cares about, and passes one or more specs to EffectXml,
 * which joins their Xml output under a single root. Text is inserted without escaping, so values
 * must already be valid XML.
 */
#pragma once
// Builds particle effect documents for tests: a complete emitter whose attributes a test can change or drop.
#include <map>
#include <string>
#include <vector>

namespace VellTest {

// Entries are reached by name through nested maps, so a mistyped section or attribute adds a new
// one and leaves the default in place.
struct EmitterSpec {
    // section element -> attribute -> value; an empty value drops the attribute.
    std::map<std::string, std::map<std::string, std::string>> mSections = {
        {"GeneralSettings",
         {{"name", "spark"}, {"maxParticles", "100"}, {"timeForGenerate", "0.5"}, {"numGenerateParticle", "3"},
          {"minLifeTime", "2"}, {"maxLifeTime", "3"}}},
        {"VisualParams",
         {{"partType", "1"}, {"posX", "0"}, {"posY", "0"}, {"startSize0", "8"}, {"startSize1", "16"},
          {"endSize", "4"}, {"typeResp", "0"}, {"quadRespSizeX", "5"}, {"quadRespSizeY", "5"},
          {"sphereRespRad", "10"}, {"respMaskName", ""}, {"spriteName", "spark.png"}, {"numAnimFrame", "1"},
          {"animSpeed", "8"}, {"bRndStartFrame", "0"}, {"blendType", "0"}, {"color1R", "1"}, {"color1G", "0.5"},
          {"color1B", "0.25"}, {"color1A", "0"}, {"color2R", "0.5"}, {"color2G", "0.25"}, {"color2B", "0"},
          {"color2A", "1"}, {"color3R", "0"}, {"color3G", "0"}, {"color3B", "0"}, {"color3A", "0"},
          {"dtColor", "0.5"}, {"dtAlpha", "0.5"}}},
        {"MovingAandDynamic",
         {{"startAngleMove0", "1.57"}, {"startAngleMove1", "0.5"}, {"startSpeed0", "10"}, {"startSpeed1", "5"},
          {"acceleration0", "0"}, {"acceleration1", "0"}, {"posType", "1"}, {"speedRotation", "0"},
          {"bRotateMoveVector", "0"}}},
        {"GravityAndPhisic",
         {{"gravityForce", "1"}, {"windDirX", "1"}, {"windDirY", "0"}, {"windForce", "0"},
          {"bDestroyForCollision", "0"}}},
    };
    // Inner XML of the "collisionList" element and its declared size; no list when the size is empty.
    std::string mCollisionSize;
    // Ignored while mCollisionSize is empty. The size is written as given and not counted from
    // this text, so the two have to be kept in agreement by the test.
    std::string mCollisionBody;

    std::string Xml() const {
        std::string xml = "<ParticleEmitter>";
        // Maps iterate in key order, so sections and attributes come out alphabetically, not in
        // the order listed above.
        for (const auto& [section, attributes] : mSections) {
            xml += "<" + section;
            for (const auto& [name, value] : attributes) {
                if (!value.empty()) xml += " " + name + "=\"" + value + "\"";
            }
            // The start tag is still open here. Only this section can take a child element, so it
            // closes the tag with a list inside, and the others close themselves.
            if (section == "GravityAndPhisic" && !mCollisionSize.empty()) {
                xml += "><collisionList size=\"" + mCollisionSize + "\">" + mCollisionBody + "</collisionList></" +
                       section + ">";
            } else {
                xml += "/>";
            }
        }
        return xml + "</ParticleEmitter>";
    }
};

// An empty vector gives a well-formed document with no emitters.
inline std::string EffectXml(const std::vector<EmitterSpec>& emitters) {
    std::string xml = "<?xml version=\"1.0\"?>\n<Effect>";
    for (const EmitterSpec& e : emitters) xml += e.Xml();
    return xml + "</Effect>\n";
}

} // namespace VellTest
