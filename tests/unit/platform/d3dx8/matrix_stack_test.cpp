/*
 * Drives an ID3DXMatrixStack through the fixture: SetUp creates a fresh stack before each test,
 * and TearDown requires the final Release to bring the count to 0, so each test must balance any
 * AddRef it makes. topTransforms maps a point through the current top, which makes the order in
 * which the local and plain operations compose visible as coordinates.
 */
#include "platform/d3dx8/matrix_stack.h"

#include <gtest/gtest.h>

namespace {

class MatrixStackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(D3DXCreateMatrixStack(0, &stack), S_OK); }
    void TearDown() override { EXPECT_EQ(stack->Release(), 0u); }

    D3DXVECTOR3 topTransforms(const D3DXVECTOR3& v)
    {
        D3DXVECTOR3 out;
        // GetTop is read again on each call, so the result reflects every operation made up to
        // this point.
        return *D3DXVec3TransformCoord(&out, &v, stack->GetTop());
    }

    ID3DXMatrixStack* stack = nullptr;
};

void expectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_F(MatrixStackTest, StartsWithIdentity)
{
    EXPECT_TRUE(D3DXMatrixIsIdentity(stack->GetTop()));
}

TEST_F(MatrixStackTest, LocalOperationsApplyBeforeTheTop)
{
    // A parent placed at x = 10, a child turned a quarter about z and scaled by 2: the child's
    // own transform applies first, then the parent's.
    stack->TranslateLocal(10, 0, 0);
    stack->Push();
    const D3DXVECTOR3 z(0, 0, 1);
    stack->RotateAxisLocal(&z, D3DX_PI / 2);
    stack->ScaleLocal(2, 2, 2);
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0), then moved by the parent to (10, 2,
    // 0).
    expectNear(topTransforms({1, 0, 0}), {10, 2, 0});
    stack->Pop();
    // After Pop only the parent translation is left: (1 + 10, 0, 0).
    expectNear(topTransforms({1, 0, 0}), {11, 0, 0});
}

TEST_F(MatrixStackTest, PlainOperationsApplyAfterTheTop)
{
    stack->Translate(10, 0, 0);
    stack->Scale(2, 2, 2);
    // Plain operations apply after what the top already holds: (1 + 10) * 2 = 22. The local forms
    // below apply first: 1 * 2 + 10 = 12.
    expectNear(topTransforms({1, 0, 0}), {22, 0, 0});
    stack->LoadIdentity();
    stack->TranslateLocal(10, 0, 0);
    stack->ScaleLocal(2, 2, 2);
    expectNear(topTransforms({1, 0, 0}), {12, 0, 0});

    D3DXMATRIX m;
    stack->LoadMatrix(D3DXMatrixTranslation(&m, 0, 5, 0));
    stack->MultMatrix(D3DXMatrixRotationZ(&m, D3DX_PI / 2));
    // MultMatrix applies the rotation after the translation: (1, 5, 0) turns to (-5, 1, 0).
    // MultMatrixLocal turns first, giving (0, 1, 0), then moves it to (0, 6, 0).
    expectNear(topTransforms({1, 0, 0}), {-5, 1, 0});
    stack->LoadMatrix(D3DXMatrixTranslation(&m, 0, 5, 0));
    stack->MultMatrixLocal(D3DXMatrixRotationZ(&m, D3DX_PI / 2));
    expectNear(topTransforms({1, 0, 0}), {0, 6, 0});
    stack->LoadIdentity();
    stack->RotateYawPitchRollLocal(0, 0, D3DX_PI / 2);
    stack->TranslateLocal(1, 0, 0);
    // The local translation applies before the roll: the origin moves to (1, 0, 0) and is then
    // rolled a quarter turn to (0, 1, 0).
    expectNear(topTransforms({0, 0, 0}), {0, 1, 0});
    EXPECT_EQ(stack->MultMatrix(nullptr), E_INVALIDARG);
}

TEST_F(MatrixStackTest, PushCopiesAndPoppingTheLastEntryLeavesIdentity)
{
    stack->Translate(1, 2, 3);
    stack->Push();
    stack->Translate(1, 1, 1);
    expectNear(topTransforms({0, 0, 0}), {2, 3, 4});
    EXPECT_EQ(stack->Pop(), S_OK);
    expectNear(topTransforms({0, 0, 0}), {1, 2, 3});
    // Popping the only remaining entry still returns S_OK and leaves the identity on top.
    EXPECT_EQ(stack->Pop(), S_OK);
    EXPECT_TRUE(D3DXMatrixIsIdentity(stack->GetTop()));
}

TEST_F(MatrixStackTest, ReferenceCounting)
{
    // After creation the count is 1, so AddRef returns 2; this Release brings it back to 1 for
    // TearDown's final Release.
    EXPECT_EQ(stack->AddRef(), 2u);
    EXPECT_EQ(stack->Release(), 1u);
}

TEST(MatrixStackCreation, RejectsBadArguments)
{
    ID3DXMatrixStack* stack = nullptr;
    EXPECT_EQ(D3DXCreateMatrixStack(0, nullptr), E_INVALIDARG);
    // Nonzero flags are refused, and the output pointer is left null.
    EXPECT_EQ(D3DXCreateMatrixStack(1, &stack), E_INVALIDARG);
    EXPECT_EQ(stack, nullptr);
}

} // namespace
