#pragma once

// The application state against the stand-in services' backend, with their faults at hand.
#include "StandinServices.h"

#include "StateBackendFixture.h"

namespace sorvane::test {

class StandinStateTest : public StateBackendTest {
protected:
    void SetUp() override
    {
        StateBackendTest::SetUp();
        Endpoints e = Endpoints::current();
        e.bundle.insert("SUPABASE_URL", services.baseUrl());
        e.bundle.insert("SUPABASE_ANON_KEY", standin::StandinServices::kAnonKey);
        Endpoints::setCurrent(e);
    }

    // "SERVICE=KIND", as on the stand-in's command line.
    void fault(const QString &assignment)
    {
        QString error;
        ASSERT_TRUE(services.faults().set(assignment, &error)) << error.toStdString();
    }

    standin::StandinServices services;
};

} // namespace sorvane::test
