// What the page gets from outside its own scripts, for the type check and an editor: the engine's example modules,
// which their script tags hang on THREE, and the browser features the DOM library does not declare yet.
// The engine itself comes from @types/three (the global THREE); the launcher's injected heartbeat declares nothing.
// This file is a module (it imports) only so that it can add to the engine's declarations; the page stays one script.

import type { BufferGeometry, Material } from 'three';

declare module 'three' {
  export const EffectComposer: typeof import('three/examples/jsm/postprocessing/EffectComposer').EffectComposer;
  export const RenderPass: typeof import('three/examples/jsm/postprocessing/RenderPass').RenderPass;
  export const ShaderPass: typeof import('three/examples/jsm/postprocessing/ShaderPass').ShaderPass;
  export const UnrealBloomPass: typeof import('three/examples/jsm/postprocessing/UnrealBloomPass').UnrealBloomPass;
  export const CopyShader: typeof import('three/examples/jsm/shaders/CopyShader').CopyShader;
  export const LuminosityHighPassShader: typeof import('three/examples/jsm/shaders/LuminosityHighPassShader').LuminosityHighPassShader;
  // The engine marks each kind of object with a flag on its prototype, and only the drawn kinds have a geometry and
  // a material; a walk over a model asks any object, and the others answer undefined.
  interface Object3D {
    readonly isMesh?: true;
    readonly isSprite?: true;
    readonly isPoints?: true;
    readonly isLine?: true;
    readonly isLight?: true;
    geometry?: BufferGeometry;
    material?: Material | Material[];
  }
  // The passes as types too, for the records that hold them.
  export type EffectComposer = import('three/examples/jsm/postprocessing/EffectComposer').EffectComposer;
  export type RenderPass = import('three/examples/jsm/postprocessing/RenderPass').RenderPass;
  export type ShaderPass = import('three/examples/jsm/postprocessing/ShaderPass').ShaderPass;
  export type UnrealBloomPass = import('three/examples/jsm/postprocessing/UnrealBloomPass').UnrealBloomPass;
}

declare global {
  // Older Chromium builds name the audio context with a prefix.
  interface Window {
    webkitAudioContext?: typeof AudioContext;
  }
  // The Keyboard API's layout map (key names by position) and the device memory hint, where Chromium has them.
  interface Navigator {
    keyboard?: { getLayoutMap(): Promise<Map<string, string>> };
    deviceMemory?: number;
  }
}

