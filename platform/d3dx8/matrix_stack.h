#pragma once
// ID3DXMatrixStack: a reference-counted stack of matrices for walking transform hierarchies.
// A new stack holds one identity matrix. The plain operations multiply onto the right of the
// top (top = top x M); the "Local" ones onto its left (top = M x top), so that with row vectors
// the local transform applies first: world = local x parent world.
#include "platform/d3dx8/math.h"

class ID3DXMatrixStack {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    // Removes the top; the stack never becomes empty: popping its only matrix leaves an
    // identity matrix in its place.
    virtual HRESULT Pop() = 0;
    // Pushes a copy of the top.
    virtual HRESULT Push() = 0;
    virtual HRESULT LoadIdentity() = 0;
    virtual HRESULT LoadMatrix(const D3DXMATRIX* m) = 0;
    virtual HRESULT MultMatrix(const D3DXMATRIX* m) = 0;
    virtual HRESULT MultMatrixLocal(const D3DXMATRIX* m) = 0;
    virtual HRESULT RotateAxis(const D3DXVECTOR3* axis, float angle) = 0;
    virtual HRESULT RotateAxisLocal(const D3DXVECTOR3* axis, float angle) = 0;
    virtual HRESULT RotateYawPitchRoll(float yaw, float pitch, float roll) = 0;
    virtual HRESULT RotateYawPitchRollLocal(float yaw, float pitch, float roll) = 0;
    virtual HRESULT Scale(float x, float y, float z) = 0;
    virtual HRESULT ScaleLocal(float x, float y, float z) = 0;
    virtual HRESULT Translate(float x, float y, float z) = 0;
    virtual HRESULT TranslateLocal(float x, float y, float z) = 0;
    virtual D3DXMATRIX* GetTop() = 0;

protected:
    virtual ~ID3DXMatrixStack() = default;
};

// Flags must be 0. The new stack starts with a reference count of 1.
HRESULT D3DXCreateMatrixStack(DWORD flags, ID3DXMatrixStack** stack);
