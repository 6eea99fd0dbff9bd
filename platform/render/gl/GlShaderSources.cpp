/*
 * Supplies the GLSL text for three pairs of vertex and fragment shaders. The surface pair places
 * each vertex by its instance's matrices and shades it; the splat pair turns particles into
 * weighted discs that add up to a field, and the liquid pair reads that field back and draws it
 * where it is dense enough. Attribute locations are a contract with the vertex arrays: 0 to 3 per
 * vertex, then 4 to 7 for the model matrix, 8 to 10 for the normal matrix and 11 for the tint. The
 * splat and liquid texts carry their own version line, so nothing may be put before them.
 */
#include "platform/render/gl/GlShaderSources.h"

namespace vx::gl {

// The surface program's sources follow a "#version" line and, for the sphere variant, a
// "#define SPHERE" line. That variant draws each instance's sphere of diameter 1 (in its own
// space) exactly: a square facing the eye covers the shape, and each of its points casts the
// view ray into the object's own space to meet the sphere there.
const char* const GlShaderSources::surfaceVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
// Per instance in mesh draws; constant values (identity, white) in the others.
layout(location = 4) in mat4 aModel;
layout(location = 8) in mat3 aNormalMatrix;
layout(location = 11) in vec4 aTint;
uniform mat4 uView;
uniform mat4 uProjection;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vDepth;
#ifdef SPHERE
// The camera's position (perspective) or view direction (orthographic), in the world.
uniform vec3 uEye;
uniform vec3 uViewDirection;
uniform int uOrthographic;
out vec3 vLocal;
// The eye (perspective) or the view direction (orthographic) in the object's own space.
flat out vec3 vRay;
flat out mat4 vModel;
flat out mat3 vNormalMatrix;
#endif
void main() {
#ifndef SPHERE
    vec4 world = aModel * vec4(aPosition, 1.0);
    vec4 view = uView * world;
    gl_Position = uProjection * view;
    vNormal = aNormalMatrix * aNormal;
    vUv = aUv;
    vDepth = view.z;
#else
    // A ball round the whole shape: its radius from the model's largest stretch, bounded by
    // the row sums of the Gram matrix (exact when the model has no skew).
    vec3 centre = aModel[3].xyz;
    mat3 m = mat3(aModel);
    mat3 g = transpose(m) * m;
    float stretch = max(max(abs(g[0][0]) + abs(g[1][0]) + abs(g[2][0]),
                            abs(g[0][1]) + abs(g[1][1]) + abs(g[2][1])),
                        abs(g[0][2]) + abs(g[1][2]) + abs(g[2][2]));
    float radius = 0.5 * sqrt(stretch);
    // The square through the centre, across the view ray, that holds the ball's outline.
    vec3 toward = uViewDirection;
    float halfSide = radius;
    if (uOrthographic != 1) {
        float distance = length(centre - uEye);
        toward = (centre - uEye) / distance;
        halfSide = radius * distance / sqrt(max(distance * distance - radius * radius, 1e-12));
    }
    vec3 up = vec3(uView[0][1], uView[1][1], uView[2][1]);
    vec3 side = normalize(cross(up, toward));
    vec3 rise = cross(toward, side);
    vec3 world = centre + (side * aPosition.x + rise * aPosition.y) * halfSide;
    gl_Position = uProjection * (uView * vec4(world, 1.0));
    // The normal matrix is the inverse transpose: its transpose takes the world back home.
    mat3 toLocal = transpose(aNormalMatrix);
    vLocal = toLocal * (world - centre);
    vRay = uOrthographic == 1 ? toLocal * uViewDirection : toLocal * (uEye - centre);
    vModel = aModel;
    vNormalMatrix = aNormalMatrix;
#endif
    vColor = aColor * aTint;
}
)";

// The alpha test sees the alpha before light and fog, and premultiplying comes last so that fog
// mixes with the plain colour. A normal shorter than 1e-4 counts as fully lit. Linear fog from 10
// to 30 leaves half the colour at depth 20. For spheres a quadratic with halved middle term gives
// the hit, the smaller root being the near side: from the centre along (0, 0, 1), qa is 1, qb 0
// and qc -0.25, so h is (0, 0, -0.5). Depth is written from that hit, since the square's own depth
// would make spheres meet other shapes as flat cards.
const char* const GlShaderSources::surfaceFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vDepth;
uniform vec4 uColor;
uniform sampler2D uTexture;
// 0: RGBA texture; 1: coverage in the red channel (glyph atlas).
uniform int uTextureMode;
uniform int uLit;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
// Below zero: no alpha test.
uniform float uCutoff;
uniform int uPremultiply;
// 0 none, 1 linear, 2 exponential, 3 exponential squared; (start, end, density).
uniform int uFogMode;
uniform vec3 uFogParams;
uniform vec3 uFogColor;
#ifdef SPHERE
uniform mat4 uView;
uniform mat4 uProjection;
uniform int uOrthographic;
in vec3 vLocal;
flat in vec3 vRay;
flat in mat4 vModel;
flat in mat3 vNormalMatrix;
#endif
out vec4 fragColor;
void main() {
#ifndef SPHERE
    vec3 normal = vNormal;
    vec2 uv = vUv;
    float depth = vDepth;
#else
    // The nearest point where the view ray through this box point meets the sphere.
    vec3 d = uOrthographic == 1 ? vRay : vLocal - vRay;
    float qa = dot(d, d), qb = dot(vLocal, d), qc = dot(vLocal, vLocal) - 0.25;
    float disc = qb * qb - qa * qc;
    if (disc < 0.0) discard;
    vec3 h = vLocal + d * ((-qb - sqrt(disc)) / qa);
    vec3 normal = vNormalMatrix * h;
    vec4 view = uView * (vModel * vec4(h, 1.0));
    vec4 clip = uProjection * view;
    gl_FragDepth = clip.z / clip.w * 0.5 + 0.5;
    float depth = view.z;
    // As the sphere mesh lays its texture: around from +X towards +Z, down from the top.
    const float pi = 3.14159265;
    float around = atan(h.z, h.x) / (2.0 * pi);
    vec2 uv = vec2(around < 0.0 ? around + 1.0 : around, 1.0 - acos(clamp(2.0 * h.y, -1.0, 1.0)) / pi);
#endif
    vec4 t = texture(uTexture, uv);
    if (uTextureMode == 1) t = vec4(1.0, 1.0, 1.0, t.r);
    vec4 c = uColor * t * vColor;
    if (uCutoff >= 0.0 && c.a < uCutoff) discard;
    if (uLit == 1) {
        float len = length(normal);
        float diffuse = 1.0;
        if (len > 1e-4) {
            vec3 n = normal / len;
#ifndef SPHERE
            // Both faces take light: meshes are drawn without culling.
            if (!gl_FrontFacing) n = -n;
#endif
            diffuse = max(dot(n, -uLightDirection), 0.0);
        }
        c.rgb *= uAmbient + uLightColor * diffuse;
    }
    if (uFogMode != 0) {
        float d = max(depth, 0.0);
        float f = 1.0;
        if (uFogMode == 1) {
            float span = uFogParams.y - uFogParams.x;
            f = span > 0.0 ? (uFogParams.y - d) / span : (d < uFogParams.y ? 1.0 : 0.0);
        } else if (uFogMode == 2) {
            f = exp(-uFogParams.z * d);
        } else {
            float k = uFogParams.z * d;
            f = exp(-k * k);
        }
        c.rgb = mix(uFogColor, c.rgb, clamp(f, 0.0, 1.0));
    }
    if (uPremultiply == 1) c.rgb *= c.a;
    fragColor = c;
}
)";

// One point per particle; aNormal.z carries its radius in world units. The field has a margin
// round the viewport (uInner: the viewport's share of it), so drops just off screen still
// reach into it.
const char* const GlShaderSources::splatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 aColor;
uniform mat4 uView;
uniform mat4 uProjection;
uniform vec2 uInner;
// Half the viewport's height in field pixels.
uniform float uHalfHeight;
out vec4 vColor;
void main() {
    vec4 clip = uProjection * (uView * vec4(aPosition, 1.0));
    // The side of the view-facing square the disc fills, as the projection sizes it.
    gl_PointSize = 2.0 * aNormal.z * uProjection[1][1] / clip.w * uHalfHeight;
    clip.xy *= uInner;
    gl_Position = clip;
    vColor = aColor;
}
)";

// Premultiplied colour in rgb and the field's weight in a, so the liquid pass can divide one by
// the other to get the local mean colour.
const char* const GlShaderSources::splatFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() {
    vec2 corner = gl_PointCoord * 2.0 - 1.0;
    float r2 = dot(corner, corner);
    if (r2 >= 1.0) discard;
    float w = (1.0 - r2) * (1.0 - r2);
    fragColor = vec4(vColor.rgb * w, w) * vColor.a;
}
)";

// Needs no vertex buffer, as the corners come from gl_VertexID; the draw must therefore cover
// exactly the three vertices 0, 1 and 2. They give p as (0, 0), (2, 0) and (0, 2), which land at
// (-1, -1), (3, -1) and (-1, 3) in clip space. The triangle reaches past the viewport on two
// sides, and clipping leaves exactly the full rectangle, over which vUv runs from 0 to 1. Unlike
// two triangles, it has no diagonal seam along which pixels would be shaded twice. The core
// profile still wants some vertex array bound, even an empty one.
const char* const GlShaderSources::liquidVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    // One triangle over the whole viewport.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The field's alpha decides coverage: with a threshold of 0.4, nothing shows up to 0.3, coverage
// is half at 0.4 and full from 0.5. The threshold must be above zero, or smoothstep has no range
// and a flat field gives a normal of zero length. Dividing rgb by alpha undoes the splat weights,
// with 1e-4 guarding the division. The normal leans from dense to thin, and its z grows with the
// threshold so that the rim keeps its shape when field and threshold scale together. The output is
// not premultiplied: edge goes into alpha only, so blending has to apply it.
const char* const GlShaderSources::liquidFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uField;
uniform vec2 uTexel;
uniform float uThreshold;
// Where the viewport lies in the field (its margin left out).
uniform vec2 uOrigin;
uniform vec2 uSpan;
out vec4 fragColor;
void main() {
    vec2 at = uOrigin + vUv * uSpan;
    vec4 f = texture(uField, at);
    float edge = smoothstep(uThreshold * 0.75, uThreshold * 1.25, f.a);
    if (edge <= 0.0) discard;
    vec3 base = f.rgb / max(f.a, 1e-4);
    // A surface normal from the field's slope gives the liquid a rim and a highlight.
    float dx = texture(uField, at + vec2(uTexel.x, 0.0)).a -
               texture(uField, at - vec2(uTexel.x, 0.0)).a;
    float dy = texture(uField, at + vec2(0.0, uTexel.y)).a -
               texture(uField, at - vec2(0.0, uTexel.y)).a;
    vec3 n = normalize(vec3(-dx, -dy, 0.35 * uThreshold));
    float light = 0.75 + 0.35 * max(dot(n, normalize(vec3(-0.4, 0.6, 0.7))), 0.0);
    float shine = pow(max(dot(n, normalize(vec3(-0.3, 0.5, 1.0))), 0.0), 24.0);
    fragColor = vec4(min(base * light + vec3(shine * 0.35), vec3(1.0)), edge);
}
)";

} // namespace vx::gl
