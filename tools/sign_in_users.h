#pragma once

#include <QList>
#include <QString>

class EmbeddedBackend;

// A sign-in user of the university system as GET_USER finds it: a zel_login row (login, MD5
// digest of the password, password state) holding the user's personal database login and
// password, stored shifted one code lower; the teacher record linked to the user
// (ZELTeacher.id_zel_login); the departments the user works for (User_Kafedra); and the
// rights for program-list entry 29, the filling schedule (zel_login_prog).
struct SignInUser
{
    QString login;
    QString password;
    qint64 teacher = 0;
    QList<qint64> departments;
    bool scheduleRights = false;
    int passwordState = 20; // below 20: a password change is demanded at the first sign-in
};

// Adds the user with a new personal database login ("plam_u" and the user's id) whose
// password is random and known only to the database. Checks that the login is free and usable
// in the sign-in statement, that the teacher and the departments exist and that the teacher
// is not linked to another user; raises DatabaseError otherwise. Returns the user's id. Run it
// inside a transaction of the owner so that a refusal leaves nothing behind.
qint64 addSignInUser(EmbeddedBackend& owner, const SignInUser& user);

// A random password of letters and digits from the system's secure random source.
QString randomPassword(int length);
