// The template text is kept in UTF-8 here; its one non-ASCII block is turned into cp932 once.
#include "plovengine/export/fbxtext.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "foundation/common/codepage.h"
#include "foundation/common/sjis.h"
#include "plovengine/scene/instance.h"

namespace plovengine {
namespace {

// clang-format off
constexpr std::string_view kHead =
    "; FBX 7.4.0 project file\n"
    "\n"
    "FBXHeaderExtension:  {\n"
    "\tFBXHeaderVersion: 1003\n"
    "\tFBXVersion: 7400\n"
    "\tCreationTimeStamp:  {\n"
    "\t\tVersion: 1000\n"
    "\t\tYear: 2017\n"
    "\t\tMonth: 11\n"
    "\t\tDay: 27\n"
    "\t\tHour: 10\n"
    "\t\tMinute: 27\n"
    "\t\tSecond: 46\n"
    "\t\tMillisecond: 177\n"
    "\t}\n"
    "\tCreator: \"FBX SDK/FBX Plugins version 2016.0\"\n"
    "\tSceneInfo: \"SceneInfo::GlobalInfo\", \"UserData\" {\n"
    "\t\tType: \"UserData\"\n"
    "\t\tVersion: 100\n"
    "\t\tMetaData:  {\n"
    "\t\t\tVersion: 100\n"
    "\t\t\tTitle: \"\"\n"
    "\t\t\tSubject: \"\"\n"
    "\t\t\tAuthor: \"\"\n"
    "\t\t\tKeywords: \"\"\n"
    "\t\t\tRevision: \"\"\n"
    "\t\t\tComment: \"\"\n"
    "\t\t}\n"
    "\t\tProperties70:  {\n"
    "\t\t\tP: \"DocumentUrl\", \"KString\", \"Url\", \"\", \"\"\n"
    "\t\t\tP: \"SrcDocumentUrl\", \"KString\", \"Url\", \"\", \"\"\n"
    "\t\t\tP: \"Original\", \"Compound\", \"\", \"\"\n"
    "\t\t\tP: \"Original|ApplicationVendor\", \"KString\", \"\", \"\", \"Autodesk\"\n"
    "\t\t\tP: \"Original|ApplicationName\", \"KString\", \"\", \"\", \"3ds Max\"\n"
    "\t\t\tP: \"Original|ApplicationVersion\", \"KString\", \"\", \"\", \"2014\"\n"
    "\t\t\tP: \"Original|DateTime_GMT\", \"DateTime\", \"\", \"\", \"27/11/2017 01:27:46.176\"\n"
    "\t\t\tP: \"Original|FileName\", \"KString\", \"\", \"\", \"\"\n"
    "\t\t\tP: \"LastSaved\", \"Compound\", \"\", \"\"\n"
    "\t\t\tP: \"LastSaved|ApplicationVendor\", \"KString\", \"\", \"\", \"Autodesk\"\n"
    "\t\t\tP: \"LastSaved|ApplicationName\", \"KString\", \"\", \"\", \"3ds Max\"\n"
    "\t\t\tP: \"LastSaved|ApplicationVersion\", \"KString\", \"\", \"\", \"2014\"\n"
    "\t\t\tP: \"LastSaved|DateTime_GMT\", \"DateTime\", \"\", \"\", \"27/11/2017 01:27:46.176\"\n"
    "\t\t}\n"
    "\t}\n"
    "}\n"
    "GlobalSettings:  {\n"
    "\tVersion: 1000\n"
    "\tProperties70:  {\n"
    "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",1\n"
    "\t\tP: \"UpAxisSign\", \"int\", \"Integer\", \"\",1\n"
    "\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\",2\n"
    "\t\tP: \"FrontAxisSign\", \"int\", \"Integer\", \"\",1\n"
    "\t\tP: \"CoordAxis\", \"int\", \"Integer\", \"\",0\n"
    "\t\tP: \"CoordAxisSign\", \"int\", \"Integer\", \"\",1\n"
    "\t\tP: \"OriginalUpAxis\", \"int\", \"Integer\", \"\",2\n"
    "\t\tP: \"OriginalUpAxisSign\", \"int\", \"Integer\", \"\",1\n"
    "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",1\n"
    "\t\tP: \"OriginalUnitScaleFactor\", \"double\", \"Number\", \"\",1\n"
    "\t\tP: \"AmbientColor\", \"ColorRGB\", \"Color\", \"\",0,0,0\n"
    "\t\tP: \"DefaultCamera\", \"KString\", \"\", \"\", \"Producer Top\"\n"
    "\t\tP: \"TimeMode\", \"enum\", \"\", \"\",6\n"
    "\t\tP: \"TimeProtocol\", \"enum\", \"\", \"\",2\n"
    "\t\tP: \"SnapOnFrameMode\", \"enum\", \"\", \"\",0\n"
    "\t\tP: \"TimeSpanStart\", \"KTime\", \"Time\", \"\",0\n"
    "\t\tP: \"TimeSpanStop\", \"KTime\", \"Time\", \"\",153953860000\n"
    "\t\tP: \"CustomFrameRate\", \"double\", \"Number\", \"\",-1\n"
    "\t\tP: \"TimeMarker\", \"Compound\", \"\", \"\"\n"
    "\t\tP: \"CurrentTimeMarker\", \"int\", \"Integer\", \"\",-1\n"
    "\t}\n"
    "}\n"
    "\n"
    "; Documents Description\n"
    ";------------------------------------------------------------------\n"
    "\n"
    "Documents:  {\n"
    "\tCount: 1\n"
    "\tDocument: 1749931120, \"\", \"Scene\" {\n"
    "\t\tProperties70:  {\n"
    "\t\t\tP: \"SourceObject\", \"object\", \"\", \"\"\n"
    "\t\t\tP: \"ActiveAnimStackName\", \"KString\", \"\", \"\", \"\"\n"
    "\t\t}\n"
    "\t\tRootNode: 0\n"
    "\t}\n"
    "}\n"
    "\n"
    "; Document References\n"
    ";------------------------------------------------------------------\n"
    "\n"
    "References:  {\n"
    "}\n"
    "\n"
    "; Object definitions\n"
    ";------------------------------------------------------------------\n"
    "\n"
    "Definitions:  {\n"
    "\tVersion: 100\n"
    "\tCount: 5\n"
    "\tObjectType: \"GlobalSettings\" {\n"
    "\t\tCount: 1\n"
    "\t}\n"
    "\tObjectType: \"AnimationStack\" {\n"
    "\t\tCount: 1\n"
    "\t\tPropertyTemplate: \"FbxAnimStack\" {\n"
    "\t\t\tProperties70:  {\n"
    "\t\t\t\tP: \"Description\", \"KString\", \"\", \"\", \"\"\n"
    "\t\t\t\tP: \"LocalStart\", \"KTime\", \"Time\", \"\",0\n"
    "\t\t\t\tP: \"LocalStop\", \"KTime\", \"Time\", \"\",0\n"
    "\t\t\t\tP: \"ReferenceStart\", \"KTime\", \"Time\", \"\",0\n"
    "\t\t\t\tP: \"ReferenceStop\", \"KTime\", \"Time\", \"\",0\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t}\n"
    "\tObjectType: \"AnimationLayer\" {\n"
    "\t\tCount: 1\n"
    "\t\tPropertyTemplate: \"FbxAnimLayer\" {\n"
    "\t\t\tProperties70:  {\n"
    "\t\t\t\tP: \"Weight\", \"Number\", \"\", \"A\",100\n"
    "\t\t\t\tP: \"Mute\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"Solo\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"Lock\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"Color\", \"ColorRGB\", \"Color\", \"\",0.8,0.8,0.8\n"
    "\t\t\t\tP: \"BlendMode\", \"enum\", \"\", \"\",0\n"
    "\t\t\t\tP: \"RotationAccumulationMode\", \"enum\", \"\", \"\",0\n"
    "\t\t\t\tP: \"ScaleAccumulationMode\", \"enum\", \"\", \"\",0\n"
    "\t\t\t\tP: \"BlendModeBypass\", \"ULongLong\", \"\", \"\",0\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t}\n"
    "\tObjectType: \"Model\" {\n"
    "\t\tCount: 1\n"
    "\t\tPropertyTemplate: \"FbxNode\" {\n"
    "\t\t\tProperties70:  {\n"
    "\t\t\t\tP: \"QuaternionInterpolate\", \"enum\", \"\", \"\",0\n"
    "\t\t\t\tP: \"RotationOffset\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"RotationPivot\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"ScalingOffset\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"ScalingPivot\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"TranslationActive\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"TranslationMin\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"TranslationMax\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"TranslationMinX\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"TranslationMinY\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"TranslationMinZ\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"TranslationMaxX\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"TranslationMaxY\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"TranslationMaxZ\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"RotationOrder\", \"enum\", \"\", \"\",0\n"
    "\t\t\t\tP: \"RotationSpaceForLimitOnly\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"RotationStiffnessX\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"RotationStiffnessY\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"RotationStiffnessZ\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"AxisLen\", \"double\", \"Number\", \"\",10\n"
    "\t\t\t\tP: \"PreRotation\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"PostRotation\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"RotationActive\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"RotationMin\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"RotationMax\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"RotationMinX\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"RotationMinY\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"RotationMinZ\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"RotationMaxX\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"RotationMaxY\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"RotationMaxZ\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"InheritType\", \"enum\", \"\", \"\",0\n"
    "\t\t\t\tP: \"ScalingActive\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"ScalingMin\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"ScalingMax\", \"Vector3D\", \"Vector\", \"\",1,1,1\n"
    "\t\t\t\tP: \"ScalingMinX\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"ScalingMinY\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"ScalingMinZ\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"ScalingMaxX\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"ScalingMaxY\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"ScalingMaxZ\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"GeometricTranslation\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"GeometricRotation\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"GeometricScaling\", \"Vector3D\", \"Vector\", \"\",1,1,1\n"
    "\t\t\t\tP: \"MinDampRangeX\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"MinDampRangeY\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"MinDampRangeZ\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"MaxDampRangeX\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"MaxDampRangeY\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"MaxDampRangeZ\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"MinDampStrengthX\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"MinDampStrengthY\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"MinDampStrengthZ\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"MaxDampStrengthX\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"MaxDampStrengthY\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"MaxDampStrengthZ\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"PreferedAngleX\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"PreferedAngleY\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"PreferedAngleZ\", \"double\", \"Number\", \"\",0\n"
    "\t\t\t\tP: \"LookAtProperty\", \"object\", \"\", \"\"\n"
    "\t\t\t\tP: \"UpVectorProperty\", \"object\", \"\", \"\"\n"
    "\t\t\t\tP: \"Show\", \"bool\", \"\", \"\",1\n"
    "\t\t\t\tP: \"NegativePercentShapeSupport\", \"bool\", \"\", \"\",1\n"
    "\t\t\t\tP: \"DefaultAttributeIndex\", \"int\", \"Integer\", \"\",-1\n"
    "\t\t\t\tP: \"Freeze\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"LODBox\", \"bool\", \"\", \"\",0\n"
    "\t\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",0,0,0\n"
    "\t\t\t\tP: \"Lcl Rotation\", \"Lcl Rotation\", \"\", \"A\",0,0,0\n"
    "\t\t\t\tP: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\",1,1,1\n"
    "\t\t\t\tP: \"Visibility\", \"Visibility\", \"\", \"A\",1\n"
    "\t\t\t\tP: \"Visibility Inheritance\", \"Visibility Inheritance\", \"\", \"\",1\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t}\n"
    "\tObjectType: \"Geometry\" {\n"
    "\t\tCount: 1\n"
    "\t\tPropertyTemplate: \"FbxMesh\" {\n"
    "\t\t\tProperties70:  {\n"
    "\t\t\t\tP: \"Color\", \"ColorRGB\", \"Color\", \"\",0.8,0.8,0.8\n"
    "\t\t\t\tP: \"BBoxMin\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"BBoxMax\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\t\tP: \"Primary Visibility\", \"bool\", \"\", \"\",1\n"
    "\t\t\t\tP: \"Casts Shadows\", \"bool\", \"\", \"\",1\n"
    "\t\t\t\tP: \"Receive Shadows\", \"bool\", \"\", \"\",1\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t}\n"
    "}\n"
    "\n"
    "; Object properties\n"
    ";------------------------------------------------------------------\n"
    "\n"
    "Objects:  {\n"
    "\tGeometry: 1741798752, \"Geometry::\", \"Mesh\" {\n"
    "\t\tVertices: *";
// Follows the count of vertex values. A text FBX array is its length after an asterisk, then the
// values behind "a:" in braces; the length counts single numbers, not points, so four points are
// announced as 12.
constexpr std::string_view kAfterVertexCount =
    " {\n"
    "\t\t\ta: ";
// Closes the vertex array and opens the index array. It ends in the asterisk because the index
// count has to follow directly.
constexpr std::string_view kAfterVertices =
    "\n"
    "\t\t} \n"
    "\t\tPolygonVertexIndex: *";
// The same text as kAfterVertexCount, used for the second array; the values go on the line that
// "a:" begins.
constexpr std::string_view kAfterIndexCount =
    " {\n"
    "\t\t\ta: ";
// Closes the geometry and opens the model object, stopping inside the quoted name so that the
// caller's model name completes it. The id 1120774880 comes back in the connections of kTail, as
// does the geometry id 1741798752 from kHead; an id changed in one place only would leave the mesh
// unconnected.
constexpr std::string_view kAfterIndices =
    "\n"
    "\t\t} \n"
    "\t\tGeometryVersion: 124\n"
    "\t}\n"
    "\tModel: 1120774880, \"Model::";
// Its first character closes the quoted model name, and its last comma expects the three
// translation numbers. No local rotation or scaling is written for the model, so the defaults of
// the FbxNode template in kHead apply, 0,0,0 and 1,1,1; MakeFbxExportMatrix has already worked
// both into the vertices.
constexpr std::string_view kAfterName =
    "\", \"Mesh\" {\n"
    "\t\tVersion: 232\n"
    "\t\tProperties70:  {\n"
    "\t\t\tP: \"PreRotation\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\tP: \"RotationActive\", \"bool\", \"\", \"\",1\n"
    "\t\t\tP: \"InheritType\", \"enum\", \"\", \"\",1\n"
    "\t\t\tP: \"ScalingMax\", \"Vector3D\", \"Vector\", \"\",0,0,0\n"
    "\t\t\tP: \"DefaultAttributeIndex\", \"int\", \"Integer\", \"\",0\n"
    "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",";
// The leading line break ends the translation line. In the connections each line names the child's
// id, then its parent's, and 0 is the root node: the model hangs on the root, the geometry on the
// model, the animation layer on its stack. Lines that start with a semicolon are FBX comments, so
// the Box001 in them need not match the model name passed in. The stop time 153953860000 also
// stands in TimeSpanStop of kHead, and a change has to reach every place.
constexpr std::string_view kTail =
    "\n"
    "\t\t\tP: \"mr ディスプレイスメント グローバル設定を使用\", \"Bool\", \"\", \"AU\",1\n"
    "\t\t\tP: \"mr ディスプレイスメント ビュー従属\", \"Bool\", \"\", \"AU\",1\n"
    "\t\t\tP: \"mr ディスプレイスメント方法\", \"Integer\", \"\", \"AU\",6,6,6\n"
    "\t\t\tP: \"mr ディスプレイスメント スムージング オン\", \"Bool\", \"\", \"AU\",1\n"
    "\t\t\tP: \"mr ディスプレイスメント エッジの長さ\", \"Number\", \"\", \"AU\",2,2,2\n"
    "\t\t\tP: \"mr ディスプレイスメント最大ディスプレイスメント\", \"Number\", \"\", \"AU\",20,20,20\n"
    "\t\t\tP: \"mr ディスプレイスメント パラメトリック サブディビジョン レベル\", \"Integer\", \"\", \"AU\",5,5,5\n"
    "\t\t\tP: \"MaxHandle\", \"int\", \"Integer\", \"UH\",2\n"
    "\t\t}\n"
    "\t\tShading: T\n"
    "\t\tCulling: \"CullingOff\"\n"
    "\t}\n"
    "\tAnimationStack: 1679416496, \"AnimStack::Take 001\", \"\" {\n"
    "\t\tProperties70:  {\n"
    "\t\t\tP: \"LocalStop\", \"KTime\", \"Time\", \"\",153953860000\n"
    "\t\t\tP: \"ReferenceStop\", \"KTime\", \"Time\", \"\",153953860000\n"
    "\t\t}\n"
    "\t}\n"
    "\tAnimationLayer: 1751517344, \"AnimLayer::BaseLayer\", \"\" {\n"
    "\t}\n"
    "}\n"
    "\n"
    "; Object connections\n"
    ";------------------------------------------------------------------\n"
    "\n"
    "Connections:  {\n"
    "\t\n"
    "\t;Model::Box001, Model::RootNode\n"
    "\tC: \"OO\",1120774880,0\n"
    "\t\n"
    "\t;AnimLayer::BaseLayer, AnimStack::Take 001\n"
    "\tC: \"OO\",1751517344,1679416496\n"
    "\t\n"
    "\t;Geometry::, Model::Box001\n"
    "\tC: \"OO\",1741798752,1120774880\n"
    "}\n"
    ";Takes section\n"
    ";----------------------------------------------------\n"
    "\n"
    "Takes:  {\n"
    "\tCurrent: \"\"\n"
    "\tTake: \"Take 001\" {\n"
    "\t\tFileName: \"Take_001.tak\"\n"
    "\t\tLocalTime: 0,153953860000\n"
    "\t\tReferenceTime: 0,153953860000\n"
    "\t}\n"
    "}";
// clang-format on

const std::string& TailCp932() {
    // Converted at the first call and shared from then on; the language makes the initialisation
    // of a local static happen once even with several threads. The other pieces are plain ASCII,
    // which has the same bytes in cp932, so they need no conversion.
    static const std::string tail = common::Cp932(kTail);
    return tail;
}

// "%f" digits: fixed notation, six decimals, the sign of a negative zero kept.
void AppendFixed(std::string& out, float value) {
    // "%f" of the largest float needs 46 characters.
    char buf[64];
    // to_chars ignores the locale, so the decimal separator is always a point; a comma there would
    // split one number into two in the comma-separated lists. 1.5 becomes 1.500000. The error code
    // needs no check because the buffer holds the longest finite value.
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 6);
    out.append(buf, r.ptr);
}

// The longest 64-bit value takes 20 characters with its sign, so the buffer always suffices. The
// wide type serves the array lengths as well as the 32-bit indices.
void AppendInt(std::string& out, int64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// The values joined by commas, in one pass.
template <typename T, typename F>
void AppendList(std::string& out, std::span<const T> values, F append) {
    for (size_t i = 0; i < values.size(); ++i) {
        // Put in front of every value but the first, so no comma trails: 1, 2 and 3 through
        // AppendFixed give 1.000000,2.000000,3.000000. An empty list adds nothing, which agrees
        // with the length 0 written before it.
        if (i) out.push_back(',');
        append(out, values[i]);
    }
}

}  // namespace

// Multiplies base, scale, rotation and a hundredfold scaling, in that order; a non-uniform scale
// and a rotation do not commute in general, so the order is part of the result. With identity base
// and rotation and a scale of 2, the point (1, 2, 0) goes to (200, 400, 0). The instance's
// position is not a factor, because MakeFbxText writes it as the model's translation.
math3d::SMatrix MakeFbxExportMatrix(const math3d::SMatrix& base, const math3d::S3D& scale,
                                    const math3d::SMatrix& rotation) {
    math3d::SMatrix s;
    s.SetScaling(scale.x, scale.y, scale.z);
    math3d::SMatrix e;
    math3d::SMatrix::Multiply(e, base, s);
    // The output is also the left operand here and in the last product, so this relies on Multiply
    // coping with a result that overwrites its own input.
    math3d::SMatrix::Multiply(e, e, rotation);
    math3d::SMatrix centimetres;
    // FBX counts in centimetres when UnitScaleFactor is 1, as it is in kHead. The factor must stay
    // equal to the 100 applied to the position in MakeFbxText, or the mesh and its placement would
    // differ in scale.
    centimetres.SetScaling(100.0f, 100.0f, 100.0f);
    math3d::SMatrix::Multiply(e, e, centimetres);
    return e;
}

// The resource name "props\crate" with instance 3 becomes "props_crate3"; the number follows
// without a separator.
std::string MakeFbxModelName(const std::string& resourceName, int32_t instance) {
    return common::ReplaceStrings(resourceName, {{"\\", "_"}}) + common::IntToString(instance);
}

// Builds the whole document in memory by alternating the fixed pieces with the values that belong
// between them; the order of the appends is the file format, so none can be moved. vertexValues
// holds x, y and z for each point in turn. modelName is copied byte for byte into a quoted string,
// so it has to be in cp932 already and must not contain a double quote.
std::string MakeFbxText(std::span<const float> vertexValues, std::span<const int32_t> indices,
                        const std::string& modelName, const math3d::S3D& position) {
    const std::string& tail = TailCp932();
    // The reservation is an estimate that avoids repeated regrowth. Sixteen characters a value
    // hold eight for the sign and whole digits, the point, six decimals and the comma; a longer
    // number only makes the string grow. The spare 256 cover the two array lengths and the three
    // position numbers.
    std::string out;
    // At most "-" and 39 digits, a point, six decimals and a comma a value; 12 characters an index.
    out.reserve(kHead.size() + kAfterVertexCount.size() + kAfterVertices.size() + kAfterIndexCount.size() +
                kAfterIndices.size() + kAfterName.size() + tail.size() + modelName.size() + 256 +
                vertexValues.size() * 16 + indices.size() * 12);
    out += kHead;
    // Written ahead of the values, so it must come from the same span that AppendList walks below.
    AppendInt(out, static_cast<int64_t>(vertexValues.size()));
    out += kAfterVertexCount;
    AppendList(out, vertexValues, AppendFixed);
    out += kAfterVertices;
    AppendInt(out, static_cast<int64_t>(indices.size()));
    out += kAfterIndexCount;
    // The numbers go out as they come. FBX marks the last corner of a polygon by storing its index
    // as -(index + 1), so the triangle 0, 1, 2 has to arrive here as 0, 1, -3.
    AppendList(out, indices, [](std::string& o, int32_t v) { AppendInt(o, v); });
    out += kAfterIndices;
    out += modelName;
    out += kAfterName;
    // Scaled like the vertices, by 100, so that both are in centimetres.
    AppendFixed(out, position.x * 100.0f);
    out.push_back(',');
    AppendFixed(out, position.y * 100.0f);
    out.push_back(',');
    // z also changes its sign: the position (1, 2, 3) is written as
    // 100.000000,200.000000,-300.000000. The vertex values get no such treatment here, so they
    // have to arrive already in the handedness of the file. A z of 0 comes out as -0.000000, since
    // AppendFixed keeps the sign of a negative zero.
    AppendFixed(out, position.z * -100.0f);
    out += tail;
    return out;
}

// Joins the steps for one placed model: matrix, transformed points, indices, name and text. An
// empty string means there was nothing to export; it cannot be mistaken for a result, because even
// a model without points yields the template text.
std::string ExportInstanceFbxText(const CInstance& instance, int32_t instanceNumber) {
    const common::CInterfacePtr<CPolyData> model = instance.GetPolyData();
    // The null test comes first, then the loading state: a model that is still loading is turned
    // away before its geometry is read.
    if (!model.Get() || instance.IsModelLoading()) return {};
    const math3d::SMatrix e =
        MakeFbxExportMatrix(instance.GetBaseMatrix(), instance.GetScale(), instance.Rotation().matrix);
    // The points already carry base, scale, rotation and the step to centimetres, but not the
    // position. That goes to MakeFbxText separately; put into the matrix as well, it would move
    // the mesh twice.
    const std::vector<float> values = model->GetTransformedPositions(e);
    // Taken from the same model as the points, since the indices count positions in that list.
    const std::vector<int32_t> indices = model->GetPolygonVertexIndices();
    return MakeFbxText(values, indices, MakeFbxModelName(model->GetName(), instanceNumber), instance.GetPosition());
}

}  // namespace plovengine
