/*
 * Implements ID3DXMatrixStack as a vector of matrices whose last element is the top, created
 * through D3DXCreateMatrixStack. Every operation other than Push and Pop rewrites only the top.
 * The transform helpers build a matrix and route it through MultMatrix or MultMatrixLocal, so
 * operand order is decided in those two methods alone. The object owns itself through its
 * reference count and is destroyed by the Release that brings the count to zero.
 */
#include "platform/d3dx8/matrix_stack.h"

#include <new>
#include <vector>

namespace {

class MatrixStack final : public ID3DXMatrixStack {
public:
    // Starting with one element keeps back() valid from construction on, and Pop never removes the
    // last one.
    MatrixStack() : matrices_(1) { D3DXMatrixIdentity(&matrices_.back()); }

    ULONG AddRef() override { return ++references_; }

    ULONG Release() override
    {
        // The count is read into a local before delete, because members are gone afterwards; the
        // caller gets 0 on the final release.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT Pop() override
    {
        if (matrices_.size() == 1) {
            return LoadIdentity();
        }
        matrices_.pop_back();
        return S_OK;
    }

    HRESULT Push() override
    {
        // The new top starts as a copy of the old one, so later changes affect only the new level
        // until Pop brings back the saved one.
        const D3DXMATRIX top = matrices_.back();
        matrices_.push_back(top);
        return S_OK;
    }

    HRESULT LoadIdentity() override
    {
        D3DXMatrixIdentity(&matrices_.back());
        return S_OK;
    }

    HRESULT LoadMatrix(const D3DXMATRIX* m) override
    {
        if (!m) {
            return E_INVALIDARG;
        }
        matrices_.back() = *m;
        return S_OK;
    }

    HRESULT MultMatrix(const D3DXMATRIX* m) override
    {
        if (!m) {
            return E_INVALIDARG;
        }
        D3DXMatrixMultiply(&matrices_.back(), &matrices_.back(), m);
        return S_OK;
    }

    HRESULT MultMatrixLocal(const D3DXMATRIX* m) override
    {
        if (!m) {
            return E_INVALIDARG;
        }
        D3DXMatrixMultiply(&matrices_.back(), m, &matrices_.back());
        return S_OK;
    }

    HRESULT RotateAxis(const D3DXVECTOR3* axis, float angle) override
    {
        if (!axis) {
            return E_INVALIDARG;
        }
        D3DXMATRIX r;
        // The rotation helper returns the address of r, so the built matrix goes straight into
        // MultMatrix; a null axis is refused before r is built.
        return MultMatrix(D3DXMatrixRotationAxis(&r, axis, angle));
    }

    HRESULT RotateAxisLocal(const D3DXVECTOR3* axis, float angle) override
    {
        if (!axis) {
            return E_INVALIDARG;
        }
        D3DXMATRIX r;
        return MultMatrixLocal(D3DXMatrixRotationAxis(&r, axis, angle));
    }

    HRESULT RotateYawPitchRoll(float yaw, float pitch, float roll) override
    {
        D3DXMATRIX r;
        return MultMatrix(D3DXMatrixRotationYawPitchRoll(&r, yaw, pitch, roll));
    }

    HRESULT RotateYawPitchRollLocal(float yaw, float pitch, float roll) override
    {
        D3DXMATRIX r;
        return MultMatrixLocal(D3DXMatrixRotationYawPitchRoll(&r, yaw, pitch, roll));
    }

    HRESULT Scale(float x, float y, float z) override
    {
        D3DXMATRIX s;
        return MultMatrix(D3DXMatrixScaling(&s, x, y, z));
    }

    HRESULT ScaleLocal(float x, float y, float z) override
    {
        D3DXMATRIX s;
        return MultMatrixLocal(D3DXMatrixScaling(&s, x, y, z));
    }

    HRESULT Translate(float x, float y, float z) override
    {
        D3DXMATRIX t;
        return MultMatrix(D3DXMatrixTranslation(&t, x, y, z));
    }

    HRESULT TranslateLocal(float x, float y, float z) override
    {
        D3DXMATRIX t;
        return MultMatrixLocal(D3DXMatrixTranslation(&t, x, y, z));
    }

    // The pointer refers into the vector, so a Push that grows it, or a Pop, can leave it pointing
    // at storage that is no longer the top.
    D3DXMATRIX* GetTop() override { return &matrices_.back(); }

private:
    // Private, so that only Release, through delete this, ends the object's life.
    ~MatrixStack() override = default;

    ULONG references_ = 1;
    std::vector<D3DXMATRIX> matrices_;
};

} // namespace

HRESULT D3DXCreateMatrixStack(DWORD flags, ID3DXMatrixStack** stack)
{
    if (!stack || flags != 0) {
        return E_INVALIDARG;
    }
    *stack = new (std::nothrow) MatrixStack();
    // The nothrow new yields null instead of throwing when allocation fails, and that becomes
    // E_OUTOFMEMORY.
    return *stack ? S_OK : E_OUTOFMEMORY;
}
